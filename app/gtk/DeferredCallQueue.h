#pragma once

#include <atomic>
#include <functional>
#include <memory>

typedef struct _GMainContext GMainContext;

namespace trawlbox {

// Work handed to a window's thread, to run later on the loop of that thread: from a browser
// callback that must not open a dialog itself, or from a worker thread that must not touch
// widgets. Calls run one by one, in the order they were posted, each in a main loop
// iteration of its own (a modal dialog opened by one call lets the later ones run inside it,
// as posted window messages do).
//
// Post may be called from any thread, also after the window is gone: the queue is shared,
// so whoever keeps a std::shared_ptr to it can always post safely. Once the window closes
// the queue (Close), calls still waiting and calls posted later are freed on the loop's
// thread without ever running.
class DeferredCallQueue : public std::enable_shared_from_this<DeferredCallQueue> {
 public:
  // context: the main context whose thread runs the calls; nullptr for the default (GTK's).
  static std::shared_ptr<DeferredCallQueue> Create(GMainContext* context = nullptr);
  ~DeferredCallQueue();

  DeferredCallQueue(const DeferredCallQueue&) = delete;
  DeferredCallQueue& operator=(const DeferredCallQueue&) = delete;

  // Queues the call. Returns false when the queue is closed: the call is then freed at once
  // on the calling thread and never runs. Any thread.
  bool Post(std::function<void()> call);

  // Closes the queue for good: from now on no call runs. Loop thread only (the check that
  // lets a call run is made on that thread, so a closed queue never runs one).
  void Close();
  bool IsClosed() const { return closed_.load(); }

 private:
  explicit DeferredCallQueue(GMainContext* context);
  static int RunOne(void* data);
  static void FreeOne(void* data);

  GMainContext* context_;
  std::atomic<bool> closed_{false};
};

}  // namespace trawlbox
