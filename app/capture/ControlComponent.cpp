/*
 * Connects the browser seam's navigation events to the toolbar, builds the response observer and
 * the capture engine, and turns window commands and keys into navigation, capture starts and focus
 * moves. The constructor fills in a default worker start and QR runner from an InteractiveCapture
 * when the options leave them empty. The engine's playlist port reads observer_ each time it is
 * called, so the destructor frees the engine before the observer. The tab list built at
 * construction drives both Tab moves and the choice of which keys are taken.
 */
#include "app/capture/ControlComponent.h"

#include <gdk/gdkkeysyms.h>

#include "app/capture/InteractiveCapture.h"
#include "app/dialogs/CheckFailure.h"
#include "app/dialogs/GtkMessageBox.h"
#include "app/gtk/MainThreadCall.h"
#include "app/logic/AddressBarFallback.h"
#include "app/window/PanelControls.h"
#include "app/window/ToolbarControls.h"
#include "app/window/WindowServices.h"
#include "capture/CaptureFolder.h"

namespace trawlbox {

namespace {

// Plain Tab, the ISO left tab that GDK sends for Shift+Tab, and the keypad Tab.
bool IsTab(unsigned keyval) {
  return keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab || keyval == GDK_KEY_KP_Tab;
}
bool IsEnter(unsigned keyval) {
  return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

// Gives the keyboard focus to a control; a control that takes no focus itself (the hint's
// scrolled text) passes it to its first child that does.
void FocusControl(GtkWidget* control) {
  if (gtk_widget_get_can_focus(control)) {
    gtk_widget_grab_focus(control);
  } else {
    gtk_widget_child_focus(control, GTK_DIR_TAB_FORWARD);
  }
}

// Only sensitive and visible controls count for Tab moves; MoveFocus skips the others.
bool IsEnabled(GtkWidget* control) {
  return gtk_widget_is_sensitive(control) && gtk_widget_get_visible(control);
}

// A person's capture: the message its end brings is shown as a box.
class ShownEnd final : public CaptureEvents {
 public:
  explicit ShownEnd(MessageBoxHost& messages) : messages_(messages) {}
  // A capture end with empty message text shows no box.
  void Ended(const CaptureOutcome& outcome) override {
    if (!outcome.message.text.empty()) messages_.Show(outcome.message);
  }

 private:
  MessageBoxHost& messages_;
};

}  // namespace

ControlComponent::ControlComponent(WindowServices& window, BrowserHost& browser,
                                   ControlComponentOptions options)
    : window_(window),
      toolbar_(window.GetToolbarControls()),
      panel_(window.GetPanelControls()),
      host_(browser),
      onClosing_(std::move(options.onClosing)) {
  // Only the address edit and go start enabled; cancel, reload, back and forward follow the
  // navigation and history handlers below.
  toolbar_.EnableItem(kAddressEditIndex, true);
  toolbar_.EnableItem(kGoItem, true);

  handlers_.push_back(
      host_.AddNavigationStartedHandler([this] { toolbar_.EnableItem(kCancelItem, true); }));
  handlers_.push_back(host_.AddSourceChangedHandler([this] {
    std::string address = host_.DocumentAddress();
    if (address == "about:blank") address.clear();
    toolbar_.SetAddressText(address);
  }));
  handlers_.push_back(host_.AddHistoryChangedHandler([this] {
    toolbar_.EnableItem(kBackItem, host_.CanGoBack());
    toolbar_.EnableItem(kForwardItem, host_.CanGoForward());
  }));
  // The outcome flag is ignored: a failed navigation also turns cancel off and reload on.
  handlers_.push_back(host_.AddNavigationCompletedHandler([this](bool) {
    toolbar_.EnableItem(kCancelItem, false);
    toolbar_.EnableItem(kReloadItem, true);
  }));

  // The failure report of an injection opens a box: never inside the browser's completion.
  std::shared_ptr<DeferredCallQueue> deferred = window.DeferredCalls();
  observer_ = std::make_unique<ResponseObserver>(host_, [deferred](const ScriptResult& result) {
    deferred->Post([result] {
      ReportFailure(result.errorCode, kInjectionFailedText, result.errorDescription);
    });
  });

  // The keyboard's tab list: toolbar, category boxes, "下载原图", "保存JSON", save controls,
  // "采集商品信息".
  for (int i = 0; i < kToolbarItemCount; ++i) tabList_.push_back(toolbar_.Item(i));
  for (GtkWidget* control : panel_.TabOrder()) tabList_.push_back(control);

  // With no box given, an owned GtkMessageBox is kept in ownMessages_, so messages_ stays valid
  // for the component's life.
  MessageBoxHost* messages = options.messages;
  if (messages == nullptr) {
    ownMessages_ = std::make_unique<GtkMessageBox>(nullptr);
    messages = ownMessages_.get();
  }
  messages_ = messages;
  storeSettings_ = options.storeSettings;
  // InteractiveCapture is made only when at least one port is missing; with both given,
  // interactive_ stays null and QrRunner returns null.
  if (!options.startWorker || !options.qrRunner) {
    interactive_ = std::make_unique<InteractiveCapture>(window.Window(), deferred, host_);
    if (!options.startWorker) {
      options.startWorker = [capture = interactive_.get()](CaptureJob job,
                                                           std::function<void(WorkerEnd)> ended) {
        return capture->StartCapture(std::move(job), std::move(ended));
      };
    }
    if (!options.qrRunner) {
      // The QR step's messages go where the capture commands' messages go.
      // The QR step's messages go where the capture commands' messages go (which outlive
      // the component).
      std::shared_ptr<MessageBoxHost> qrMessages;
      // Wraps the caller's box with a no-op deleter, so the runner never frees it; with no box
      // given, qrMessages stays null.
      if (options.messages != nullptr) {
        qrMessages = std::shared_ptr<MessageBoxHost>(options.messages, [](MessageBoxHost*) {});
      }
      options.qrRunner = [capture = interactive_.get(), qrMessages](const std::string&) {
        return capture->QrRunner(qrMessages);
      };
    }
  }
  // The videoPlaylist lambda dereferences observer_ when called, not now, so observer_ must exist
  // for as long as engine_ does.
  CaptureEnginePorts ports{
      .browser = host_,
      .schedule = &RunOnMainLoopAfter,
      .videoPlaylist = [this] { return observer_->Playlist(); },
      .startWorker = std::move(options.startWorker),
      .qrRunner = std::move(options.qrRunner),
  };
  engine_ = std::make_unique<CaptureEngine>(std::move(ports), scripts_);
}

std::shared_ptr<QrScriptRunner> ControlComponent::QrRunner(
    std::shared_ptr<MessageBoxHost> messages) {
  return interactive_ ? interactive_->QrRunner(std::move(messages)) : nullptr;
}

void ControlComponent::CollectProduct() {
  const auto settings = ValidateSaveSettings(panel_, *messages_);
  // An empty result means the panel's settings did not pass, and no request is made.
  if (!settings) return;
  // Stored before the page is looked at: the settings are kept even when no capture starts.
  CaptureRequest request;
  request.kind = CaptureKind::Product;
  // With storeSettings_ false the options are only read from the panel and the settings store is
  // left untouched.
  request.options =
      storeSettings_ ? StoreDownloadSettings(panel_, settings->saveLocation,
                                             settings->subfolderRule, window_.SettingsStore())
                     : ReadCaptureOptions(panel_, settings->saveLocation, settings->subfolderRule);
  request.address = toolbar_.AddressText();
  engine_->Start(std::move(request), std::make_shared<ShownEnd>(*messages_));
}

void ControlComponent::CollectComments() {
  const auto settings = ValidateSaveSettings(panel_, *messages_);
  if (!settings) return;
  CaptureRequest request;
  // Unlike the product command, only location, rule and the JSON flag are taken, and nothing is
  // stored.
  request.kind = CaptureKind::Comments;
  request.options.saveLocation = settings->saveLocation;
  request.options.subfolderRule = settings->subfolderRule;
  request.options.writeJson = panel_.IsWriteJsonChecked();
  request.address = toolbar_.AddressText();
  engine_->Start(std::move(request), std::make_shared<ShownEnd>(*messages_));
}

ControlComponent::~ControlComponent() {
  // Told first, while the host and the observer still exist.
  if (onClosing_) onClosing_();
  // Handlers go first so that no later browser event calls into members being freed below.
  for (BrowserHost::HandlerId id : handlers_) host_.RemoveHandler(id);
  // Engine before observer: the engine's playlist port reads observer_.
  engine_.reset();
  observer_.reset();
  interactive_.reset();
  toolbar_.SetAddressText("");
  for (int i = 0; i < kToolbarItemCount; ++i) toolbar_.EnableItem(i, false);
}

bool ControlComponent::OnWindowMessage(WindowServices&, const WindowMessage& message) {
  if (message.kind == WindowMessageKind::KeyDown) return OnKeyDown(message);
  // Any message that is neither a key nor a command is left to the window by returning false.
  if (message.kind != WindowMessageKind::Command) return false;
  switch (message.commandId) {
    case kCommandChooseLocation:
      panel_.ChooseLocation();
      return true;
    case kCommandOpenLocation:
      panel_.OpenLocation();
      return true;
    case kCommandCollectProduct:
      CollectProduct();
      return true;
    case kCommandCollectComments:
      CollectComments();
      return true;
    case kCommandGo:
      // Every navigation command empties the captured playlist first, so a capture on the next
      // page does not pick up the previous page's video segments; cancel keeps it.
      observer_->ClearPlaylist();
      NavigateFromAddressBar();
      return true;
    case kCommandBack:
      observer_->ClearPlaylist();
      host_.GoBack();
      return true;
    case kCommandForward:
      observer_->ClearPlaylist();
      host_.GoForward();
      return true;
    case kCommandReload:
      observer_->ClearPlaylist();
      host_.Reload();
      return true;
    case kCommandCancel:
      host_.Stop();
      return true;
    default:
      return false;
  }
}

void ControlComponent::NavigateFromAddressBar() {
  const std::string text = toolbar_.AddressText();
  // Navigate returns false when it refuses the text; the fallback address is then tried once and
  // its result ignored.
  if (host_.Navigate(text)) return;
  // Refused again (an empty text): the view stays where it was.
  host_.Navigate(FallbackAddress(text));
}

bool ControlComponent::OnKeyDown(const WindowMessage& message) {
  GtkWidget* focus = gtk_window_get_focus(window_.Window());
  if (focus == nullptr) return false;
  // Finds the tab-list entry that is the focused widget or contains it; for example, focus inside
  // a composite control matches that control. No match means the key is not taken.
  size_t index = 0;
  while (index < tabList_.size() && focus != tabList_[index] &&
         !gtk_widget_is_ancestor(focus, tabList_[index])) {
    ++index;
  }
  if (index == tabList_.size()) return false;
  GtkWidget* control = tabList_[index];

  if (IsTab(message.keyval)) {
    // Backwards either from the ISO left tab keyval or from Tab with Shift held.
    const bool backwards =
        message.keyval == GDK_KEY_ISO_Left_Tab || (message.modifiers & GDK_SHIFT_MASK) != 0;
    MoveFocus(index, backwards);
    return true;
  }
  if (IsEnter(message.keyval)) {
    // Only the address edit reacts; a focused button is not pressed by Enter.
    if (index == kAddressEditIndex) NavigateFromAddressBar();
    return true;
  }
  const bool ctrl = (message.modifiers & GDK_CONTROL_MASK) != 0;
  const bool selectAllEdit =
      control == toolbar_.Item(kAddressEditIndex) || panel_.IsSelectAllEdit(control);
  if (ctrl && (message.keyval == GDK_KEY_a || message.keyval == GDK_KEY_A) && selectAllEdit) {
    // Start 0 and end -1 select the whole text.
    gtk_editable_select_region(GTK_EDITABLE(control), 0, -1);
    return true;
  }
  // Everything else: the window's Ctrl-key actions, then the control itself.
  return false;
}

void ControlComponent::MoveFocus(size_t from, bool backwards) {
  if (backwards) {
    // `i-- > 0` walks from from-1 down to 0 without unsigned wrap-around: from=2 checks 1 then 0;
    // from=0 checks nothing and focus goes straight to the view.
    for (size_t i = from; i-- > 0;) {
      if (IsEnabled(tabList_[i])) {
        FocusControl(tabList_[i]);
        return;
      }
    }
    host_.MoveFocus(FocusReason::Previous);
  } else {
    // From the last entry the loop checks nothing, and focus passes forward into the browser view.
    for (size_t i = from + 1; i < tabList_.size(); ++i) {
      if (IsEnabled(tabList_[i])) {
        FocusControl(tabList_[i]);
        return;
      }
    }
    host_.MoveFocus(FocusReason::Next);
  }
}

}  // namespace trawlbox
