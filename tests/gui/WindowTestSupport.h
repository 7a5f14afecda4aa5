#pragma once

// Helpers of the window and browser tests: running the main loop until something holds,
// pressing keys, finding and answering the dialogs the program opens, a bare window that
// carries controls, and a temporary folder for settings files. Only tests wait like this.

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/window/ControlHost.h"
#include "base/Rect.h"
#include "tests/support/RectPrinting.h"

namespace trawlbox {

namespace windowtest {

// Iterates the main context until `done` holds; false when `timeout` passed first.
inline bool RunUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

// Runs the main loop until the frame clock of `widget`'s window has painted `frames` frames
// (each one after the layout that came before it); false when that took longer than `timeout`.
inline bool RunFrames(GtkWidget* widget, int frames,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
  if (clock == nullptr) return false;
  int painted = 0;
  const gulong handler = g_signal_connect_swapped(
      clock, "after-paint", G_CALLBACK(+[](int* count) { ++*count; }), &painted);
  const bool done = RunUntil(
      [&] {
        if (painted >= frames) return true;
        gtk_widget_queue_draw(widget);
        return false;
      },
      timeout);
  g_signal_handler_disconnect(clock, handler);
  return done;
}

// Lets the main loop run for a while, e.g. to see that nothing more arrives.
inline void RunFor(std::chrono::milliseconds span) {
  RunUntil([] { return false; }, span);
}

// Sends a key press and, unless `release` is false, its release to a window as the keyboard
// would.
inline void SendKey(GtkWidget* window, unsigned keyval, unsigned modifiers = 0,
                    bool release = true) {
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 keycode = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        keyval, &keys, &count) &&
      count > 0) {
    keycode = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  GdkWindow* target = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    if (type == GDK_KEY_RELEASE && !release) break;
    if (gdk_window_is_destroyed(target)) break;  // the press closed the window
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = modifiers;
    event->key.keyval = keyval;
    event->key.hardware_keycode = keycode;
    gdk_event_set_device(
        event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  g_object_unref(target);
}

inline void SendKey(GtkWindow* window, unsigned keyval, unsigned modifiers = 0,
                    bool release = true) {
  SendKey(GTK_WIDGET(window), keyval, modifiers, release);
}

// Every visible top-level window that is a dialog of the given type.
template <class Predicate>
GtkWidget* FindToplevel(Predicate predicate) {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (gtk_widget_get_visible(widget) && predicate(widget)) found = widget;
  }
  g_list_free(windows);
  return found;
}

inline GtkWidget* FindWindowTitled(const std::string& title) {
  return FindToplevel([&](GtkWidget* w) {
    return GTK_IS_DIALOG(w) && title == (gtk_window_get_title(GTK_WINDOW(w)) ?: "");
  });
}

inline std::string MessageDialogText(GtkWidget* dialog) {
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, nullptr);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

// Answers dialogs while it lives: every 10 ms, each visible dialog that `answer` recognises
// gets the response it returns (a negative GtkResponseType; 0 means "leave it").
class DialogAnswerer {
 public:
  explicit DialogAnswerer(std::function<int(GtkWidget* dialog)> answer)
      : answer_(std::move(answer)) {
    timer_ = g_timeout_add(10, &DialogAnswerer::Tick, this);
  }
  ~DialogAnswerer() { g_source_remove(timer_); }
  DialogAnswerer(const DialogAnswerer&) = delete;
  DialogAnswerer& operator=(const DialogAnswerer&) = delete;

 private:
  static gboolean Tick(gpointer self) {
    auto* answerer = static_cast<DialogAnswerer*>(self);
    GtkWidget* dialog = FindToplevel([](GtkWidget* w) { return GTK_IS_DIALOG(w); });
    if (dialog && gtk_widget_get_mapped(dialog)) {
      const int response = answerer->answer_(dialog);
      if (response != 0) gtk_dialog_response(GTK_DIALOG(dialog), response);
    }
    return G_SOURCE_CONTINUE;
  }

  std::function<int(GtkWidget*)> answer_;
  guint timer_ = 0;
};

// A message box as it was shown: its caption, its text and the window it belongs to.
struct SeenMessageBox {
  std::string title;
  std::string text;
  GtkWindow* owner = nullptr;
};

// Answers every message box while it lives and keeps what each one showed, in order. The
// response is OK unless `respond` chooses another for the box just seen.
class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(std::function<int(const SeenMessageBox&)> respond = nullptr)
      : respond_(std::move(respond)), answerer_([this](GtkWidget* dialog) -> int {
          if (!GTK_IS_MESSAGE_DIALOG(dialog)) return 0;
          seen_.push_back({gtk_window_get_title(GTK_WINDOW(dialog)) ?: "",
                           MessageDialogText(dialog),
                           gtk_window_get_transient_for(GTK_WINDOW(dialog))});
          return respond_ ? respond_(seen_.back()) : GTK_RESPONSE_OK;
        }) {}

  const std::vector<SeenMessageBox>& Seen() const { return seen_; }

 private:
  std::function<int(const SeenMessageBox&)> respond_;
  std::vector<SeenMessageBox> seen_;
  DialogAnswerer answerer_;  // last: it answers only once the record exists
};

// A plain window with a layout as control parent, recording the commands it receives.
class BareControlHost : public ControlHost {
 public:
  BareControlHost() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 1280, 720);
    layout_ = gtk_layout_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(window_), layout_);
    gtk_widget_show_all(window_);
  }
  ~BareControlHost() override { gtk_widget_destroy(window_); }

  GtkWidget* ControlParent() override { return layout_; }
  float DpiScale() const override { return 1.0f; }
  double TextScale() const override { return textScale; }
  void DispatchCommand(int commandId) override { commands.push_back(commandId); }

  double textScale = 1.0;
  std::vector<int> commands;

 private:
  GtkWidget* window_;
  GtkWidget* layout_;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "trawlbox-window-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Pango keeps font sizes in 1/1024 points, so a size read back is that close to the pixels.
inline constexpr double kFontTolerance = 0.01;

// The font a widget is drawn with: family and size in pixels on the screen (GTK keeps the
// size in points, drawn at the screen's font resolution).
struct WidgetFont {
  std::string family;
  double pixels = 0;
};

inline WidgetFont FontOf(GtkWidget* widget) {
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  PangoFontDescription* description = nullptr;
  gtk_style_context_get(context, gtk_style_context_get_state(context), "font", &description,
                        nullptr);
  WidgetFont font;
  if (description) {
    font.family = pango_font_description_get_family(description) ?: "";
    const double size =
        static_cast<double>(pango_font_description_get_size(description)) / PANGO_SCALE;
    const double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
    font.pixels = pango_font_description_get_size_is_absolute(description)
                      ? size
                      : size * (resolution > 0 ? resolution : 96.0) / 72.0;
    pango_font_description_free(description);
  }
  return font;
}

// The allocation of a control on its layout, as a rectangle.
inline Rect AllocatedRect(GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  return Rect::FromSize(a.x, a.y, a.width, a.height);
}

}  // namespace windowtest
}  // namespace trawlbox
