// Drag and drop on the browser view with the real pointer (XTest through xdotool): a page's
// own drag and drop delivers its drop, and text dragged from another program is refused.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/browser/BrowserView.h"
#include "tests/gui/BrowserTestView.h"
#include "tests/gui/LoopbackSite.h"

namespace trawlbox {
namespace {

using testing::BrowserTestView;
using testing::LoopbackSite;
using testing::RunUntil;

constexpr auto kStepTimeout = std::chrono::seconds(30);

// A draggable item and a drop zone; the page's title tells what the page saw of a drag.
const char* const kDragPage = R"(<!DOCTYPE html><html><head><meta charset='utf-8'>
<title>ready</title><style>body { margin: 0 }
#item { position: absolute; left: 20px; top: 20px; width: 120px; height: 80px; background: #c33 }
#zone { position: absolute; left: 300px; top: 200px; width: 300px; height: 200px; background: #3c3 }
</style></head><body><div id='item' draggable='true'>item</div><div id='zone'></div><script>
const zone = document.getElementById('zone');
document.getElementById('item').addEventListener('dragstart', e => {
  e.dataTransfer.setData('text/plain', 'in-page');
  document.title = 'dragging';
});
zone.addEventListener('dragenter', e => e.preventDefault());
zone.addEventListener('dragover', e => {
  e.preventDefault();
  if (!document.title.startsWith('dropped')) document.title = 'over';
});
zone.addEventListener('drop', e => {
  e.preventDefault();
  document.title = 'dropped:' + e.dataTransfer.getData('text/plain');
});
</script></body></html>)";

struct Point {
  int x = 0;
  int y = 0;
};

// Runs a program to its end while the main loop goes on; true when it exited with status 0.
bool Run(const std::vector<std::string>& command) {
  std::vector<const char*> argv;
  for (const std::string& word : command) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  GSubprocess* process = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_NONE, nullptr);
  if (process == nullptr) return false;
  bool ended = false;
  g_subprocess_wait_async(
      process, nullptr,
      +[](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }, &ended);
  const bool finished = RunUntil([&] { return ended; }, kStepTimeout);
  const bool ok = finished && g_subprocess_get_successful(process);
  if (!finished) g_subprocess_force_exit(process);
  g_object_unref(process);
  return ok;
}

bool Xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  return Run(arguments);
}

bool MoveTo(Point p) { return Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}); }

// Moves the pointer from `from` to `to` in steps, as a hand would.
bool Glide(Point from, Point to, int steps = 8) {
  for (int i = 1; i <= steps; ++i) {
    if (!MoveTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps})) {
      return false;
    }
  }
  return true;
}

// Keeps the pointer moving by a pixel around `p` until `done` holds; false when it did not
// within the time. A drag only learns where the pointer is when it moves.
bool WiggleUntil(Point p, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kStepTimeout;
  for (int i = 0; !done(); ++i) {
    if (std::chrono::steady_clock::now() >= end) return false;
    if (!MoveTo({p.x + i % 2, p.y})) return false;
    RunUntil(done, std::chrono::milliseconds(100));
  }
  return true;
}

// Holds the first mouse button from its creation on and lets it go at the latest when it
// ends, so a failed test leaves no drag behind.
class HeldButton {
 public:
  HeldButton() { pressed_ = Xdotool({"mousedown", "1"}); }
  ~HeldButton() { Release(); }
  HeldButton(const HeldButton&) = delete;
  HeldButton& operator=(const HeldButton&) = delete;
  bool Pressed() const { return pressed_; }
  bool Release() {
    if (!pressed_) return true;
    pressed_ = false;
    return Xdotool({"mouseup", "1"});
  }

 private:
  bool pressed_ = false;
};

// The drag source of another program (tests/gui/outside_drag_source.py) and what it said.
class OutsideDragSource {
 public:
  explicit OutsideDragSource(Point at) {
    const std::string x = std::to_string(at.x);
    const std::string y = std::to_string(at.y);
    const char* argv[] = {"/usr/bin/python3",
                          TRAWLBOX_SOURCE_DIR "/tests/gui/outside_drag_source.py", x.c_str(),
                          y.c_str(), nullptr};
    process_ = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr);
    if (process_ == nullptr) return;
    lines_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    ReadNext();
  }
  ~OutsideDragSource() {
    g_cancellable_cancel(cancel_);
    if (process_ != nullptr) {
      g_subprocess_force_exit(process_);
      g_object_unref(lines_);
      g_object_unref(process_);
    }
    g_object_unref(cancel_);
  }
  OutsideDragSource(const OutsideDragSource&) = delete;
  OutsideDragSource& operator=(const OutsideDragSource&) = delete;

  bool Started() const { return process_ != nullptr; }
  bool Said(const std::string& word) const {
    for (const std::string& line : said_) {
      if (line == word || line.rfind(word + " ", 0) == 0) return true;
    }
    return false;
  }
  // The middle of its drag area on the screen, once it said "ready".
  Point Middle() const {
    for (const std::string& line : said_) {
      std::istringstream words(line);
      std::string word;
      int x = 0, y = 0, width = 0, height = 0;
      if (words >> word >> x >> y >> width >> height && word == "ready") {
        return {x + width / 2, y + height / 2};
      }
    }
    return {};
  }

 private:
  void ReadNext() {
    g_data_input_stream_read_line_async(
        lines_, G_PRIORITY_DEFAULT, cancel_,
        +[](GObject* stream, GAsyncResult* result, gpointer self) {
          gchar* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(stream), result,
                                                             nullptr, nullptr);
          if (line == nullptr) return;  // the end of its output, or the source is going away
          auto* source = static_cast<OutsideDragSource*>(self);
          source->said_.emplace_back(line);
          g_free(line);
          source->ReadNext();
        },
        this);
  }

  GSubprocess* process_ = nullptr;
  GDataInputStream* lines_ = nullptr;
  GCancellable* cancel_ = g_cancellable_new();
  std::vector<std::string> said_;
};

class PageDragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Serve("/drag", {"text/html", kDragPage});
    WebKitWebView* view = browser_.View();
    // Counts the engine's drag motion over the view, before the view's own handlers see it.
    g_signal_connect(
        view, "drag-motion",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer count) -> gboolean {
          ++*static_cast<int*>(count);
          return FALSE;
        }),
        &motions_);
    RefuseDropsFromOutside(view);
    webkit_web_view_load_uri(view, site_.Address("/drag").c_str());
    ASSERT_TRUE(RunUntil([&] { return !webkit_web_view_is_loading(view) && Title() == "ready"; },
                         kStepTimeout));
    // The view's place on the screen, once the window is there.
    ASSERT_TRUE(RunUntil([&] {
      GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
      GdkWindow* window = gtk_widget_get_window(top);
      if (window == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(view))) return false;
      int x = 0, y = 0, dx = 0, dy = 0;
      gdk_window_get_origin(window, &x, &y);
      if (!gtk_widget_translate_coordinates(GTK_WIDGET(view), top, 0, 0, &dx, &dy)) return false;
      origin_ = {x + dx, y + dy};
      return gtk_widget_get_allocated_width(GTK_WIDGET(view)) >= 700;
    }));
  }

  std::string Title() { return webkit_web_view_get_title(browser_.View()) ?: ""; }
  // A point of the page (CSS pixels at zoom 1) on the screen.
  Point OnScreen(int x, int y) const { return {origin_.x + x, origin_.y + y}; }

  LoopbackSite site_;
  BrowserTestView browser_;
  Point origin_;
  int motions_ = 0;
};

TEST_F(PageDragDropTest, AnItemDraggedWithinThePageIsDroppedOnItsZone) {
  const Point item = OnScreen(80, 60);
  const Point zone = OnScreen(450, 300);
  ASSERT_TRUE(MoveTo(item));
  HeldButton button;
  ASSERT_TRUE(button.Pressed());
  ASSERT_TRUE(WiggleUntil({item.x + 30, item.y}, [&] { return Title() == "dragging"; }))
      << "the page's drag did not start; title " << Title();
  ASSERT_TRUE(Glide({item.x + 30, item.y}, zone));
  ASSERT_TRUE(WiggleUntil(zone, [&] { return Title() == "over"; }))
      << "the drop zone never saw the drag; title " << Title();
  ASSERT_TRUE(button.Release());
  EXPECT_TRUE(RunUntil([&] { return Title() != "over"; }, kStepTimeout));
  EXPECT_EQ(Title(), "dropped:in-page");
}

TEST_F(PageDragDropTest, TextDraggedFromAnotherProgramIsRefused) {
  // The other program's window beside the test window (800 x 600 at the top left).
  OutsideDragSource source({1000, 300});
  ASSERT_TRUE(source.Started());
  ASSERT_TRUE(RunUntil([&] { return source.Said("ready"); }, kStepTimeout));
  const Point start = source.Middle();
  const Point zone = OnScreen(450, 300);
  ASSERT_TRUE(MoveTo(start));
  HeldButton button;
  ASSERT_TRUE(button.Pressed());
  ASSERT_TRUE(WiggleUntil({start.x - 30, start.y}, [&] { return source.Said("begin"); }))
      << "the other program's drag did not start";
  ASSERT_TRUE(Glide({start.x - 30, start.y}, zone, 12));
  // The drag has reached the view and moved over the drop zone a while.
  const int before = motions_;
  ASSERT_TRUE(WiggleUntil(zone, [&] { return motions_ >= before + 5; }))
      << "the drag never reached the view";
  ASSERT_TRUE(button.Release());
  ASSERT_TRUE(RunUntil([&] { return source.Said("end"); }, kStepTimeout));
  EXPECT_TRUE(source.Said("failed")) << "the other program was told its drop was taken";
  EXPECT_FALSE(source.Said("sent")) << "the dragged text was asked for";
  EXPECT_EQ(Title(), "ready") << "the page saw the drag";
}

}  // namespace
}  // namespace trawlbox
