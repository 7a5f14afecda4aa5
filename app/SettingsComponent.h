#pragma once

#include <memory>

#include "app/ComponentBase.h"

typedef struct _WebKitWebView WebKitWebView;

namespace trawlbox {

// The view's browser settings. It is the one component carried from a view to the next when
// the window re-creates its view: the new component takes over the settings of the retained
// one. The settings commands of the menu build on it.
class SettingsComponent : public ComponentBase {
 public:
  // retained: the component of the previous view, or null.
  SettingsComponent(AppWindow& window, WebKitWebView* view,
                    std::unique_ptr<SettingsComponent> retained);
  ~SettingsComponent() override;
  SettingsComponent(const SettingsComponent&) = delete;
  SettingsComponent& operator=(const SettingsComponent&) = delete;

  WebKitWebView* View() const { return view_; }

 private:
  AppWindow& window_;
  WebKitWebView* view_;
};

}  // namespace trawlbox
