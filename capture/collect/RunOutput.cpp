// What a run prints on standard error: page lines, steps, the status line and the summary.
#include "capture/collect/RunOutput.h"

namespace trawlbox {
namespace {

// Back to the line's start and erase it.
constexpr std::string_view kEraseLine = "\r\033[K";

}  // namespace

RunOutput::RunOutput(Verbosity verbosity, bool terminal, Write write)
    : verbosity_(verbosity),
      terminal_(terminal && verbosity != Verbosity::Quiet),
      write_(std::move(write)) {}

bool RunOutput::Shows(LineLevel level) const {
  switch (level) {
    case LineLevel::Error:
      return true;
    case LineLevel::Page:
      return verbosity_ != Verbosity::Quiet;
    case LineLevel::Detail:
      return verbosity_ == Verbosity::Verbose;
  }
  return true;
}

void RunOutput::ClearStatusLocked() {
  if (!status_.empty()) write_(kEraseLine);
}

void RunOutput::Line(LineLevel level, const std::string& line) {
  if (!Shows(level)) return;
  std::lock_guard lock(mutex_);
  std::string bytes;
  if (!status_.empty()) bytes += kEraseLine;
  bytes += line;
  bytes += '\n';
  bytes += status_;
  write_(bytes);
}

void RunOutput::Status(const std::string& text) {
  if (!terminal_) return;
  std::lock_guard lock(mutex_);
  if (text == status_) return;
  ClearStatusLocked();
  status_ = text;
  if (!status_.empty()) write_(status_);
}

}  // namespace trawlbox
