#pragma once

#include <functional>
#include <memory>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace trawlbox {

// A set of WebKit content-blocker rules compiled for a browser profile, to be added to views.
//
// The rules are compiled by WebKit's content filter store in "<data folder>/content-filters"
// once: the compiled set is kept there under a name made of the rules' hash, and later runs
// on the profile load it instead of compiling again (a changed rule set gets a name of its
// own). Main thread only.
class ViewContentFilter {
 public:
  static constexpr const char* kStoreFolder = "content-filters";

  // Loads the compiled rules from the profile's store, or compiles them there when it holds
  // none; `done` runs on the main loop with the filter, or with null (and a line on standard
  // error) when WebKit refused the rules or the store cannot be used.
  static void Prepare(const std::string& dataFolder, const std::string& rulesJson,
                      std::function<void(std::shared_ptr<ViewContentFilter>)> done);

  ~ViewContentFilter();
  ViewContentFilter(const ViewContentFilter&) = delete;
  ViewContentFilter& operator=(const ViewContentFilter&) = delete;

  // The view's later loads follow the rules (the view's user content manager holds them).
  void ApplyTo(WebKitWebView* view) const;
  // The view's loads no longer follow them: its page is loaded again, whole.
  void LiftFrom(WebKitWebView* view) const;

  struct Compiled;
  explicit ViewContentFilter(std::unique_ptr<Compiled> compiled);

 private:
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace trawlbox
