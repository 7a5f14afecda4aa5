/*
 * Exercises DeferredCallQueue, which takes calls posted from any thread and runs them later on the
 * thread that pumps the GLib loop; here that is the test thread, through RunUntil and RunFor.
 * Calls run first in, first out, and a call posted while another runs goes behind those already
 * waiting. Close destroys waiting calls without running them, and later posts return false and
 * release their closure at once. Create hands out a shared_ptr, so a worker can keep the queue
 * alive after its owner has let go.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/gtk/DeferredCallQueue.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

using windowtest::RunUntil;

// Post returns true on an open queue and never runs the call inside Post itself. The assert on
// RunUntil stops the test before ran is indexed if the 200 calls never arrive.
TEST(DeferredCallQueue, RunsCallsLaterInPostingOrderOnTheLoopThread) {
  auto queue = DeferredCallQueue::Create();
  const std::thread::id loopThread = std::this_thread::get_id();
  std::vector<int> ran;
  bool allOnLoopThread = true;
  for (int i = 0; i < 200; ++i) {
    // ran and allOnLoopThread are captured by reference without a lock, because the test checks
    // that every call runs on the loop thread.
    ASSERT_TRUE(queue->Post([&, i] {
      ran.push_back(i);
      allOnLoopThread = allOnLoopThread && std::this_thread::get_id() == loopThread;
    }));
  }
  EXPECT_TRUE(ran.empty()) << "posting must not run the call at once";
  ASSERT_TRUE(RunUntil([&] { return ran.size() == 200; }));
  for (int i = 0; i < 200; ++i) ASSERT_EQ(ran[i], i);
  EXPECT_TRUE(allOnLoopThread);
}

// A runs first and posts C. B was already waiting, so B must come before C, giving A, B, C.
TEST(DeferredCallQueue, ACallPostedWhileRunningComesAfterTheCallsAlreadyWaiting) {
  auto queue = DeferredCallQueue::Create();
  std::vector<char> ran;
  queue->Post([&] {
    ran.push_back('A');
    // queue is captured by reference, which holds because the test waits on RunUntil while queue
    // is still in scope.
    queue->Post([&] { ran.push_back('C'); });
  });
  queue->Post([&] { ran.push_back('B'); });
  ASSERT_TRUE(RunUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<char>{'A', 'B', 'C'}));
}

// Calls from different threads may interleave in any way, so only the order within each thread is
// checked: 4 threads times 250 calls gives a total of 1000.
TEST(DeferredCallQueue, CallsFromOtherThreadsRunOnTheLoopThreadInEachThreadsOrder) {
  auto queue = DeferredCallQueue::Create();
  constexpr int kThreads = 4;
  constexpr int kCallsEach = 250;
  const std::thread::id loopThread = std::this_thread::get_id();
  std::vector<std::vector<int>> ranPerThread(kThreads);
  int total = 0;
  bool allOnLoopThread = true;

  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kCallsEach; ++i) {
        queue->Post([&, t, i] {
          ranPerThread[t].push_back(i);  // loop thread only: no lock needed
          ++total;
          allOnLoopThread = allOnLoopThread && std::this_thread::get_id() == loopThread;
        });
      }
    });
  }
  // The loop keeps running while the threads post.
  ASSERT_TRUE(RunUntil([&] { return total == kThreads * kCallsEach; }));
  // Joining after the wait is enough: total can only reach 1000 once every post has been made and
  // run.
  for (auto& poster : posters) poster.join();

  EXPECT_TRUE(allOnLoopThread);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(ranPerThread[t].size(), static_cast<size_t>(kCallsEach));
    for (int i = 0; i < kCallsEach; ++i) ASSERT_EQ(ranPerThread[t][i], i) << "thread " << t;
  }
}

// Each posted closure holds a copy of token, so use_count is 11: the local handle plus 10 waiting
// calls. After Close the count returns to 1 only once the closures are destroyed, which may happen
// on a later loop pass, hence RunUntil.
TEST(DeferredCallQueue, AClosedQueueFreesItsWaitingCallsWithoutRunningThem) {
  auto queue = DeferredCallQueue::Create();
  auto token = std::make_shared<int>(0);  // held by every waiting call
  int ran = 0;
  for (int i = 0; i < 10; ++i) queue->Post([&ran, token] { ++ran; });
  EXPECT_EQ(token.use_count(), 11);

  queue->Close();
  ASSERT_TRUE(RunUntil([&] { return token.use_count() == 1; }))
      << "waiting calls must be freed, not leaked";
  EXPECT_EQ(ran, 0);
}

// A refused Post frees its closure before returning, on the test thread and on a worker alike, so
// use_count is back to 1 without running the loop.
TEST(DeferredCallQueue, PostingToAClosedQueueFromAnyThreadIsRefusedAndFreed) {
  auto queue = DeferredCallQueue::Create();
  queue->Close();
  auto token = std::make_shared<int>(0);
  int ran = 0;
  EXPECT_FALSE(queue->Post([&ran, token] { ++ran; }));
  bool refusedOnWorker = false;
  std::thread worker([&] { refusedOnWorker = !queue->Post([&ran, token] { ++ran; }); });
  worker.join();
  EXPECT_TRUE(refusedOnWorker);
  EXPECT_EQ(token.use_count(), 1);
  // Nothing may run: a short run of the loop gives a posted call the chance to.
  windowtest::RunFor(std::chrono::milliseconds(50));
  EXPECT_EQ(ran, 0);
}

// The owner closes the queue and drops its handle while kept still shares it. Posting through kept
// must then run nothing.
TEST(DeferredCallQueue, AWorkerKeepingTheQueueCanPostAfterItsOwnerIsGone) {
  std::shared_ptr<DeferredCallQueue> kept;
  {
    auto queue = DeferredCallQueue::Create();  // the owner's handle
    kept = queue;
    queue->Close();  // the owner closes and drops it
  }
  int ran = 0;
  // Post's return value is ignored here; only the fact that the call never runs is checked.
  std::thread worker([&] { kept->Post([&ran] { ++ran; }); });
  worker.join();
  // Nothing may run: a short run of the loop gives a posted call the chance to.
  windowtest::RunFor(std::chrono::milliseconds(50));
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace trawlbox
