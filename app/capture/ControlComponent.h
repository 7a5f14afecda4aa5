#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/capture/ControlComponentOptions.h"
#include "app/window/CommandIds.h"
#include "app/window/ComponentBase.h"
#include "capture/CaptureEngine.h"
#include "capture/pagedata/BrowserHost.h"
#include "capture/pagedata/ResponseObserver.h"
#include "capture/shops/ScriptTable.h"

namespace trawlbox {

class InteractiveCapture;
class PanelControls;
class ToolbarControls;
class WindowServices;

// The capture engine's window component, alive exactly as long as the window's browser view.
//
// The window builds the browser seam over its view and hands it over; the seam outlives the
// component. Construction loads the extraction scripts, enables the address edit and "转到",
// and registers on the view, in this order: navigation start (cancel on), source change (the
// address edit shows the view's address, "about:blank" as empty text), history change (back and
// forward follow the history), navigation end (cancel off, reload on, whatever the outcome), and
// the response observer that re-creates the shops' data answers in the page. Destruction removes
// all of it, empties the address edit and disables every toolbar item.
//
// Commands it takes: the panel's "选择位置" and "打开位置", the two collect commands, and the
// toolbar's go, back, forward, reload (each first empties the captured video segments) and
// cancel. The collect commands are the capture engine's front end: they check the panel's save
// settings (the product command also stores them), make a request of the panel and the
// address edit's text, and show the messages of the capture's end.
//
// Keys it takes while one of its controls has the focus (the tab list: the six toolbar items,
// the panel's five category boxes, its six save controls and "采集商品信息"): Tab and
// Shift+Tab move to the next or previous enabled control, or into the view past either end;
// Enter navigates from the address edit and does nothing in the other controls; Ctrl+A
// selects the whole text of the address, save-location and rule edits. Other keys go on to
// the window (its Ctrl-key actions) and the control.
//
// UI thread only.
class ControlComponent : public ComponentBase {
 public:
  ControlComponent(WindowServices& window, BrowserHost& browser,
                   ControlComponentOptions options = {});
  ~ControlComponent() override;
  ControlComponent(const ControlComponent&) = delete;
  ControlComponent& operator=(const ControlComponent&) = delete;

  bool OnWindowMessage(WindowServices& window, const WindowMessage& message) override;

  // Goes to the address edit's text; a text the browser refuses is tried as "http://" + text
  // when it has a dot and no space, and searched for otherwise.
  void NavigateFromAddressBar();

  BrowserHost& Browser() { return host_; }
  ResponseObserver& Observer() { return *observer_; }
  // The view's capture engine: an unattended run asks it for captures directly.
  CaptureEngine& Engine() { return *engine_; }

  // Runs the Tmall QR script in this view for a capture whose messages go to `messages`; null
  // when the component was made with a QR runner of its own.
  std::shared_ptr<QrScriptRunner> QrRunner(std::shared_ptr<MessageBoxHost> messages);

  // The two collect commands, as the panel's buttons give them.
  void CollectProduct();
  void CollectComments();
  // The controls of the keyboard's tab list, in order.
  const std::vector<GtkWidget*>& TabList() const { return tabList_; }

 private:
  bool OnKeyDown(const WindowMessage& message);
  void MoveFocus(size_t from, bool backwards);

  WindowServices& window_;
  ToolbarControls& toolbar_;
  PanelControls& panel_;
  BrowserHost& host_;
  ScriptTable scripts_;
  std::vector<BrowserHost::HandlerId> handlers_;
  std::unique_ptr<ResponseObserver> observer_;
  std::unique_ptr<MessageBoxHost> ownMessages_;
  std::unique_ptr<InteractiveCapture> interactive_;
  std::unique_ptr<CaptureEngine> engine_;
  MessageBoxHost* messages_ = nullptr;
  bool storeSettings_ = true;
  std::vector<GtkWidget*> tabList_;
  std::function<void()> onClosing_;
};

}  // namespace trawlbox
