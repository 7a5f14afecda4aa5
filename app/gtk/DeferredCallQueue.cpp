#include "app/gtk/DeferredCallQueue.h"

#include <glib.h>

#include <utility>

namespace trawlbox {

namespace {
// One posted call: a GLib source owns it, so the call is freed when the source goes, whether
// it ran or not.
struct PendingCall {
  std::shared_ptr<DeferredCallQueue> queue;
  std::function<void()> call;
};
}  // namespace

std::shared_ptr<DeferredCallQueue> DeferredCallQueue::Create(GMainContext* context) {
  return std::shared_ptr<DeferredCallQueue>(new DeferredCallQueue(context));
}

DeferredCallQueue::DeferredCallQueue(GMainContext* context)
    : context_(context ? g_main_context_ref(context) : nullptr) {}

DeferredCallQueue::~DeferredCallQueue() {
  if (context_) g_main_context_unref(context_);
}

bool DeferredCallQueue::Post(std::function<void()> call) {
  if (closed_.load()) return false;
  auto* pending = new PendingCall{shared_from_this(), std::move(call)};
  // One idle source per call: sources of equal priority are dispatched in the order they
  // were attached, which keeps the calls in posting order. The default priority puts them
  // before redraws, as posted messages come before painting.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &DeferredCallQueue::RunOne, pending, &DeferredCallQueue::FreeOne);
  g_source_attach(source, context_);  // thread-safe; wakes the loop
  g_source_unref(source);
  return true;
}

void DeferredCallQueue::Close() { closed_.store(true); }

int DeferredCallQueue::RunOne(void* data) {
  auto* pending = static_cast<PendingCall*>(data);
  if (!pending->queue->closed_.load() && pending->call) pending->call();
  return G_SOURCE_REMOVE;
}

void DeferredCallQueue::FreeOne(void* data) { delete static_cast<PendingCall*>(data); }

}  // namespace trawlbox
