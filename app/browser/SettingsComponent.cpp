#include "app/browser/SettingsComponent.h"

#include <webkit2/webkit2.h>

#include "app/dialogs/InputDialog.h"
#include "app/window/CommandIds.h"
#include "app/window/WindowServices.h"

namespace trawlbox {

SettingsComponent::SettingsComponent(WindowServices& window, WebKitWebView* view,
                                     std::unique_ptr<SettingsComponent> retained)
    : window_(window), view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
  if (retained) {
    // The settings of the old view go on in the new one, the user agent among them.
    customUserAgent_ = retained->customUserAgent_;
    hasCustomUserAgent_ = retained->hasCustomUserAgent_;
    if (hasCustomUserAgent_) {
      webkit_settings_set_user_agent(webkit_web_view_get_settings(view_.get()),
                                     customUserAgent_.c_str());
    }
  }
}

SettingsComponent::~SettingsComponent() { *alive_ = false; }

bool SettingsComponent::OnWindowMessage(WindowServices&, const WindowMessage& message) {
  if (message.kind != WindowMessageKind::Command || message.commandId != kCommandUserAgent) {
    return false;
  }
  PromptUserAgent();
  return true;
}

void SettingsComponent::PromptUserAgent() {
  WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
  const char* current = webkit_settings_get_user_agent(settings);
  const std::string offered = hasCustomUserAgent_ ? customUserAgent_ : (current ? current : "");

  const std::shared_ptr<bool> alive = alive_;
  const InputRequest answer = InputDialog::Show(window_.Window(), kUserAgentTitle, kUserAgentPrompt,
                                                kUserAgentDescription, offered);
  // The view may have been closed or re-created while the dialog was open.
  if (!*alive || !answer.confirmed) return;

  customUserAgent_ = answer.input;
  hasCustomUserAgent_ = !answer.input.empty();
  // Null gives the view the engine's own user agent back.
  webkit_settings_set_user_agent(settings,
                                 hasCustomUserAgent_ ? customUserAgent_.c_str() : nullptr);
}

}  // namespace trawlbox
