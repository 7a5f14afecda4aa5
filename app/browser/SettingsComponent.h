#pragma once

#include <memory>
#include <string>

#include "app/gtk/GObjectPtr.h"
#include "app/window/ComponentBase.h"

typedef struct _WebKitWebView WebKitWebView;

namespace trawlbox {

// The view's browser settings and the "设置 User Agent" command. It is the one component
// carried from a view to the next when the window re-creates its view: the new component
// takes over the settings of the retained one, the custom user agent among them. Nothing of
// it is stored on disk. UI thread only.
class SettingsComponent : public ComponentBase {
 public:
  static constexpr const char* kUserAgentTitle = "User Agent";
  static constexpr const char* kUserAgentPrompt = "用户代理:";
  static constexpr const char* kUserAgentDescription = "输入用户代理, 或留空使用默认值。";

  // retained: the component of the previous view, or null.
  SettingsComponent(WindowServices& window, WebKitWebView* view,
                    std::unique_ptr<SettingsComponent> retained);
  ~SettingsComponent() override;
  SettingsComponent(const SettingsComponent&) = delete;
  SettingsComponent& operator=(const SettingsComponent&) = delete;

  bool OnWindowMessage(WindowServices& window, const WindowMessage& message) override;

  WebKitWebView* View() const { return view_.get(); }
  // The user agent the user entered; empty when none is in force.
  const std::string& CustomUserAgent() const { return customUserAgent_; }
  bool HasCustomUserAgent() const { return hasCustomUserAgent_; }

 private:
  // Asks for the user agent: the custom one when in force, else the view's current one, is
  // offered. A confirmed entry becomes the view's user agent; a confirmed empty entry gives
  // the view the engine's default back. Cancel changes nothing.
  void PromptUserAgent();

  WindowServices& window_;
  GObjectPtr<WebKitWebView> view_;
  std::string customUserAgent_;
  bool hasCustomUserAgent_ = false;
  // False once the component is gone, for code that waited in a modal loop meanwhile.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace trawlbox
