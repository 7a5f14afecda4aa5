#pragma once

#include "app/ComponentBase.h"
#include "app/GObjectPtr.h"

typedef struct _WebKitWebView WebKitWebView;

namespace trawlbox {

// The view's file tools. Of these the program uses one thing: the page's title becomes the
// window's document title (replacing any scale suffix). Printing and the screenshot are not
// offered; the component takes no message.
class FileComponent : public ComponentBase {
 public:
  FileComponent(AppWindow& window, WebKitWebView* view);
  ~FileComponent() override;
  FileComponent(const FileComponent&) = delete;
  FileComponent& operator=(const FileComponent&) = delete;

 private:
  AppWindow& window_;
  GObjectPtr<WebKitWebView> view_;
  unsigned long titleHandler_ = 0;
};

}  // namespace trawlbox
