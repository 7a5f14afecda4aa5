#include "app/gtk/MainThreadCall.h"

#include <glib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace trawlbox {

namespace {

const std::thread::id kGtkThread = std::this_thread::get_id();

struct PendingCall {
  explicit PendingCall(const std::function<void()>& f) : call(&f) {}
  const std::function<void()>* call;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

gboolean RunPending(gpointer data) {
  auto* pending = static_cast<PendingCall*>(data);
  (*pending->call)();
  {
    std::lock_guard<std::mutex> lock(pending->mutex);
    pending->done = true;
  }
  pending->finished.notify_one();
  return G_SOURCE_REMOVE;
}

}  // namespace

bool IsGtkThread() { return std::this_thread::get_id() == kGtkThread; }

void RunOnGtkThreadAndWait(const std::function<void()>& call) {
  if (IsGtkThread()) {
    call();
    return;
  }
  PendingCall pending(call);
  // An idle source on the default context, never g_main_context_invoke: that one may run the
  // call on this thread when no loop owns the context, and GTK must stay on its own thread.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &RunPending, &pending, nullptr);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  std::unique_lock<std::mutex> lock(pending.mutex);
  pending.finished.wait(lock, [&pending] { return pending.done; });
}

void RunOnMainLoopAfter(int milliseconds, std::function<void()> call) {
  auto* heap = new std::function<void()>(std::move(call));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(milliseconds < 0 ? 0 : milliseconds),
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace trawlbox
