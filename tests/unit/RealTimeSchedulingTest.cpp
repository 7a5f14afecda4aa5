#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "base/RealTimeScheduling.h"

namespace trawlbox {
namespace {

// Whether the calling thread may make itself real-time (and if so, goes back at once).
bool MayBecomeRealTime() {
  sched_param param{};
  param.sched_priority = 1;
  if (::sched_setscheduler(0, SCHED_RR, &param) != 0) return false;
  param.sched_priority = 0;
  ::sched_setscheduler(0, SCHED_OTHER, &param);
  return true;
}

// In a child process, since the change lasts for the process: the calling thread, a thread
// started afterwards and a program executed afterwards can no longer become real-time. (As an
// ordinary user without a real-time allowance, nothing could before either; as root, every
// part of this fails when one of the ways back to real time is left open.)
TEST(RealTimeSchedulingTest, NoThreadNorExecutedProgramBecomesRealTimeAfterwards) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KeepOffRealTimeScheduling();
    int failures = 0;
    if (MayBecomeRealTime()) failures |= 1;
    bool threadMay = true;
    std::thread([&threadMay] { threadMay = MayBecomeRealTime(); }).join();
    if (threadMay) failures |= 2;
    // chrt exits with a failure when it cannot set the policy; 127: no chrt to try with.
    const int status = std::system("chrt -r 1 true 2>/dev/null");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) failures |= 4;
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the calling thread became real-time";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "a later thread became real-time";
  EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "an executed program became real-time";
}

}  // namespace
}  // namespace trawlbox
