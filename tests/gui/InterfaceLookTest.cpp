// How the program's windows look whatever the desktop's locale (the test command runs the
// window tests under LANG=C): labels shaped as simplified Chinese, message boxes with the icon
// of their kind and Chinese buttons, an empty page instead of the splash picture when nothing
// is opened first, and a screenshot of the main window kept in the build's test-artifacts.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "app/dialogs/GtkMessageBox.h"
#include "app/frame/AppWindow.h"
#include "app/gtk/InterfaceLanguage.h"
#include "tests/gui/HeldWindow.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

using windowtest::CloseHeldWindow;
using windowtest::DialogAnswerer;
using windowtest::MainWindowOptions;
using windowtest::OpenHeldWindow;
using windowtest::RunUntil;
using windowtest::TempFolder;

constexpr auto kPageTimeout = std::chrono::seconds(30);

TEST(InterfaceLook, LabelsAreShapedAsSimplifiedChineseInAnyLocale) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* label = gtk_label_new("设置");
  gtk_container_add(GTK_CONTAINER(window), label);
  gtk_widget_show_all(window);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(label); }));

  PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label));
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  ASSERT_NE(line, nullptr);
  ASSERT_NE(line->runs, nullptr);
  for (GSList* run = line->runs; run; run = run->next) {
    const PangoAnalysis& analysis = static_cast<PangoGlyphItem*>(run->data)->item->analysis;
    EXPECT_STREQ(pango_language_to_string(analysis.language), InterfaceLanguage::kTag);
    PangoFontDescription* font = pango_font_describe(analysis.font);
    const std::string family = pango_font_description_get_family(font);
    pango_font_description_free(font);
    // The CJK fonts come in one face per language; the simplified Chinese one is chosen.
    EXPECT_NE(family.find("SC"), std::string::npos) << family;
  }
  gtk_widget_destroy(window);
}

struct LookCase {
  const char* name;
  MessageIcon icon;
  MessageButtons buttons;
  const char* iconName;  // null: no picture
  std::vector<std::pair<int, const char*>> buttonTexts;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(MessageBoxLook, ShowsTheIconOfItsKindAndChineseButtons) {
  const LookCase& c = GetParam();
  bool seen = false;
  DialogAnswerer answerer([&](GtkWidget* dialog) -> int {
    if (!GTK_IS_MESSAGE_DIALOG(dialog)) return 0;
    seen = true;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* image = gtk_message_dialog_get_image(GTK_MESSAGE_DIALOG(dialog));
    G_GNUC_END_IGNORE_DEPRECATIONS
    const char* iconName = nullptr;
    if (image && GTK_IS_IMAGE(image) && gtk_widget_get_visible(image)) {
      gtk_image_get_icon_name(GTK_IMAGE(image), &iconName, nullptr);
    }
    if (c.iconName == nullptr) {
      EXPECT_EQ(iconName, nullptr);
    } else {
      EXPECT_STREQ(iconName, c.iconName);
      EXPECT_TRUE(gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), c.iconName));
    }
    for (const auto& [response, text] : c.buttonTexts) {
      GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
      EXPECT_TRUE(button && gtk_widget_get_visible(button)) << text;
      if (button) {
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), text);
      }
    }
    return c.buttonTexts.front().first;
  });
  GtkMessageBox box;
  box.Show(Message{"文字", "提示", c.icon, c.buttons});
  EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxLook,
    ::testing::Values(
        LookCase{"Information",
                 MessageIcon::Information,
                 MessageButtons::Ok,
                 "dialog-information",
                 {{GTK_RESPONSE_OK, "确定"}}},
        LookCase{"Warning",
                 MessageIcon::Warning,
                 MessageButtons::Ok,
                 "dialog-warning",
                 {{GTK_RESPONSE_OK, "确定"}}},
        LookCase{"Error",
                 MessageIcon::Error,
                 MessageButtons::Ok,
                 "dialog-error",
                 {{GTK_RESPONSE_OK, "确定"}}},
        LookCase{"Question",
                 MessageIcon::Question,
                 MessageButtons::YesNo,
                 "dialog-question",
                 {{GTK_RESPONSE_YES, "是"}, {GTK_RESPONSE_NO, "否"}}},
        LookCase{
            "NoIcon", MessageIcon::None, MessageButtons::Ok, nullptr, {{GTK_RESPONSE_OK, "确定"}}}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

// Whether every pixel of a picture has one colour.
bool Uniform(GdkPixbuf* picture) {
  const int channels = gdk_pixbuf_get_n_channels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  const guchar* pixels = gdk_pixbuf_get_pixels(picture);
  for (int y = 0; y < gdk_pixbuf_get_height(picture); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(picture); ++x) {
      for (int c = 0; c < 3; ++c) {
        if (pixels[y * stride + x * channels + c] != pixels[c]) return false;
      }
    }
  }
  return true;
}

// The main window on a test folder, the view made.
class MainWindowLook : public ::testing::Test {
 protected:
  void TearDown() override { CloseHeldWindow(window_); }
  void Open(std::string initialUri) {
    window_ = OpenHeldWindow(MainWindowOptions(folder_, std::move(initialUri)));
    ASSERT_TRUE(RunUntil([&] { return window_->BrowserView() != nullptr; }, kPageTimeout));
  }
  // What the screen shows of a rectangle of the window's client area.
  GdkPixbuf* Screen(const Rect& area) {
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(window_->ClientArea(), GTK_WIDGET(window_->Window()),
                                     area.left, area.top, &x, &y);
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window_->Window())), &originX, &originY);
    return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX + x, originY + y,
                                      area.Width(), area.Height());
  }

  TempFolder folder_;
  AppWindow* window_ = nullptr;
};

TEST_F(MainWindowLook, NoFirstAddressShowsAnEmptyPageNotTheSplash) {
  Open("none");
  // The splash picture has a gradient, dots and a text; an empty page is one colour.
  ASSERT_TRUE(RunUntil(
      [&] {
        const Rect area = window_->ViewArea();
        if (area.Width() <= 0 || area.Height() <= 0) return false;
        GdkPixbuf* picture = Screen(area);
        const bool uniform = picture != nullptr && Uniform(picture);
        if (picture) g_object_unref(picture);
        return uniform;
      },
      kPageTimeout));
}

TEST_F(MainWindowLook, ScreenshotOfTheWindowIsKept) {
  Open("");
  ASSERT_TRUE(RunUntil(
      [&] {
        WebKitWebView* view = window_->BrowserView();
        return !webkit_web_view_is_loading(view) && webkit_web_view_get_title(view) != nullptr &&
               *webkit_web_view_get_title(view) != '\0';
      },
      kPageTimeout));
  // The start page is on the screen once the view area shows more than one colour.
  ASSERT_TRUE(RunUntil(
      [&] {
        GdkPixbuf* picture = Screen(window_->ViewArea());
        const bool drawn = picture != nullptr && !Uniform(picture);
        if (picture) g_object_unref(picture);
        return drawn;
      },
      kPageTimeout));
  const char* lang = g_getenv("LANG");
  const std::filesystem::path folder =
      std::filesystem::path(TRAWLBOX_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file =
      folder / ("main-window-LANG-" + std::string(lang && *lang ? lang : "unset") + ".png");
  // From the screen, as a person sees it: the page is drawn by the engine, not by the window.
  GtkAllocation all;
  gtk_widget_get_allocation(GTK_WIDGET(window_->Window()), &all);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window_->Window())), &x, &y);
  GdkPixbuf* picture =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, all.width, all.height);
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);
  EXPECT_GT(std::filesystem::file_size(file), 0u);
}

}  // namespace
}  // namespace trawlbox
