/*
 * Compiles content-blocking rules once per profile and applies them to views. Prepare opens the
 * store under the data folder and tries to load the set by its hash name. When loading fails it
 * compiles and saves the JSON, then hands done a filter, or null when compiling failed. Prepare
 * completes asynchronously, and ApplyTo or LiftFrom need the resulting object.
 */
#include "app/browser/ViewContentFilter.h"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstdio>

#include "app/gtk/GObjectPtr.h"

namespace trawlbox {

struct ViewContentFilter::Compiled {
  explicit Compiled(WebKitUserContentFilter* filter) : filter(filter) {}
  // Compiled owns one filter reference, dropped when the last ViewContentFilter goes.
  ~Compiled() { webkit_user_content_filter_unref(filter); }
  WebKitUserContentFilter* filter;
};

namespace {

using Done = std::function<void(std::shared_ptr<ViewContentFilter>)>;

// The name of a rule set in the store: its FNV-1a hash, so another set never loads it.
std::string RulesIdentifier(const std::string& rules) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : rules) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char name[40];
  // "unattended-view-" is 16 characters and the hash 16 zero-padded hex digits: 32 characters plus
  // the terminator fit in 40.
  std::snprintf(name, sizeof name, "unattended-view-%016llx",
                static_cast<unsigned long long>(hash));
  return name;
}

struct Pending {
  GObjectPtr<WebKitUserContentFilterStore> store;
  std::string identifier;
  std::string rules;
  Done done;
};

std::shared_ptr<ViewContentFilter> Made(WebKitUserContentFilter* filter) {
  return std::make_shared<ViewContentFilter>(std::make_unique<ViewContentFilter::Compiled>(filter));
}

void OnSaved(GObject* source, GAsyncResult* result, gpointer data) {
  // The callback owns the Pending allocated in Prepare or released by OnLoaded.
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
  if (filter == nullptr) {
    std::fprintf(stderr, "trawlbox: the view's content rules could not be compiled: %s\n",
                 error != nullptr ? error->message : "no reason given");
    g_clear_error(&error);
    pending->done(nullptr);
    return;
  }
  pending->done(Made(filter));
}

void OnLoaded(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  WebKitUserContentFilter* filter = webkit_user_content_filter_store_load_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
  // Any load error, not only a missing entry, leads to compiling the rules afresh.
  g_clear_error(&error);
  if (filter != nullptr) {
    pending->done(Made(filter));
    return;
  }
  // Not compiled for this profile yet.
  GBytes* rules = g_bytes_new(pending->rules.data(), pending->rules.size());
  WebKitUserContentFilterStore* store = pending->store.get();
  // Store and name are read before release() empties pending; argument order in the call is
  // unspecified.
  const std::string identifier = pending->identifier;
  webkit_user_content_filter_store_save(store, identifier.c_str(), rules, nullptr, &OnSaved,
                                        pending.release());
  g_bytes_unref(rules);
}

}  // namespace

ViewContentFilter::ViewContentFilter(std::unique_ptr<Compiled> compiled)
    : compiled_(std::move(compiled)) {}

ViewContentFilter::~ViewContentFilter() = default;

void ViewContentFilter::Prepare(const std::string& dataFolder, const std::string& rulesJson,
                                Done done) {
  // The store, its identifier and the rules travel in one heap object through both async steps.
  const std::string folder = dataFolder + "/" + kStoreFolder;
  auto* pending = new Pending{GObjectPtr<WebKitUserContentFilterStore>(
                                  webkit_user_content_filter_store_new(folder.c_str())),
                              RulesIdentifier(rulesJson), rulesJson, std::move(done)};
  WebKitUserContentFilterStore* store = pending->store.get();
  const std::string identifier = pending->identifier;
  webkit_user_content_filter_store_load(store, identifier.c_str(), nullptr, &OnLoaded, pending);
}

void ViewContentFilter::ApplyTo(WebKitWebView* view) const {
  webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(view),
                                         compiled_->filter);
}

void ViewContentFilter::LiftFrom(WebKitWebView* view) const {
  webkit_user_content_manager_remove_filter(webkit_web_view_get_user_content_manager(view),
                                            compiled_->filter);
  // Reloading lets the page come back without the blocked content rules.
  webkit_web_view_reload(view);
}

}  // namespace trawlbox
