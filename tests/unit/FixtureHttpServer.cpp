/*
 * Runs the fixture server script under python3 as a child process whose standard output is a pipe,
 * and takes the port from the first thing it prints, "PORT <n>". The destructor, and any failure
 * after the spawn, kills and reaps that child. FixtureData and FixtureMedia build the bodies the
 * server's routes are expected to send, so tests can compare downloaded bytes with them.
 */
#include "tests/unit/FixtureHttpServer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace trawlbox::test {

FixtureHttpServer::FixtureHttpServer() {
  // tests/unit/ -> tests/support/
  std::string script = (std::filesystem::path(__FILE__).parent_path().parent_path() /
                        "support/fixture_http_server.py")
                           .string();
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::string python = "python3";
  char* argv[] = {python.data(), script.data(), nullptr};
  int spawned = ::posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    throw std::runtime_error("cannot start the fixture server");
  }
  std::FILE* out = ::fdopen(pipeFds[0], "r");
  if (!out || std::fscanf(out, "PORT %d", &port_) != 1) {
    if (out) std::fclose(out);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    throw std::runtime_error("the fixture server did not report its port");
  }
  std::fclose(out);
}

FixtureHttpServer::~FixtureHttpServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string FixtureHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string FixtureMedia(const std::string& tag, std::size_t size) {
  const std::string head(
      "\x00\x00\x00\x18"
      "ftypisom",
      12);
  // For size 5 no data is asked for, and the result is the head's first five bytes.
  return (head + FixtureData(tag, size > head.size() ? size - head.size() : 0)).substr(0, size);
}

std::string FixtureData(const std::string& tag, std::size_t size) {
  std::string unit = tag + "|";
  std::string body;
  body.reserve(size + unit.size());
  while (body.size() < size) body += unit;
  // For tag "ab" and size 7 the loop builds "ab|ab|ab|", cut here to "ab|ab|a".
  body.resize(size);
  return body;
}

}  // namespace trawlbox::test
