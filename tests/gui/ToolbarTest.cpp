/*
 * Tests the toolbar on a bare GTK window whose host records dispatched command ids and supplies
 * the text scale. Each test starts from SetUp, which builds the items: an entry followed by five
 * buttons. The tests cover item order, ids, labels and initial state, enabling single items,
 * clicks reaching the host, Unicode address text, font family and size under a changed text scale,
 * and allocations that match LayoutToolbar. Font and layout checks poll the main loop with
 * RunUntil, because GTK applies styles and allocations only on later iterations.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/frame/Toolbar.h"
#include "app/gtk/SystemFont.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

using windowtest::AllocatedRect;
using windowtest::BareControlHost;
using windowtest::FontOf;
using windowtest::RunUntil;

class ToolbarTest : public testing::Test {
 protected:
  void SetUp() override { toolbar_.Initialize(host_); }

  // Declared before toolbar_, so it is destroyed after the toolbar and its window outlives the
  // toolbar's widgets.
  BareControlHost host_;
  Toolbar toolbar_;
};

TEST_F(ToolbarTest, CreatesTheAddressEditAndFiveButtonsInOrderAllDisabled) {
  ASSERT_TRUE(GTK_IS_ENTRY(toolbar_.Item(0)));
  EXPECT_EQ(ControlId(toolbar_.Item(0)), 1000);
  const struct {
    const char* text;
    int id;
  } kButtons[] = {{"转到", 1001}, {"刷新", 1004}, {"返回", 1002}, {"前进", 1003}, {"取消", 1005}};
  // Item 0 is the entry, so button i maps to kButtons[i - 1]; e.g. item 2 is 刷新 with id 1004, so
  // ids do not ascend in item order.
  for (int i = 1; i < kToolbarItemCount; ++i) {
    GtkWidget* item = toolbar_.Item(i);
    ASSERT_TRUE(GTK_IS_BUTTON(item)) << i;
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(item)), kButtons[i - 1].text);
    EXPECT_EQ(ControlId(item), kButtons[i - 1].id);
  }
  for (int i = 0; i < kToolbarItemCount; ++i) {
    EXPECT_FALSE(gtk_widget_get_sensitive(toolbar_.Item(i))) << "item " << i;
    EXPECT_TRUE(gtk_widget_get_visible(toolbar_.Item(i))) << "item " << i;
    EXPECT_EQ(gtk_widget_get_parent(toolbar_.Item(i)), host_.ControlParent());
  }
}

TEST_F(ToolbarTest, EnableItemSwitchesExactlyThatItem) {
  toolbar_.EnableItem(5, true);
  for (int i = 0; i < kToolbarItemCount; ++i) {
    // Only index 5, the last button (取消), may be sensitive; every other item must stay disabled.
    EXPECT_EQ(gtk_widget_get_sensitive(toolbar_.Item(i)), i == 5) << "item " << i;
  }
  toolbar_.EnableItem(5, false);
  EXPECT_FALSE(gtk_widget_get_sensitive(toolbar_.Item(5)));
}

TEST_F(ToolbarTest, APressedButtonSendsItsCommandIdToTheOwner) {
  for (int i = 1; i < kToolbarItemCount; ++i) toolbar_.EnableItem(i, true);
  // Buttons must be enabled first, and commands are recorded in click order, which gives 1001,
  // 1004, 1002, 1003, 1005.
  for (int i = 1; i < kToolbarItemCount; ++i) gtk_button_clicked(GTK_BUTTON(toolbar_.Item(i)));
  EXPECT_EQ(host_.commands, (std::vector<int>{1001, 1004, 1002, 1003, 1005}));
}

TEST_F(ToolbarTest, AddressTextRoundTripsUnicode) {
  toolbar_.SetAddressText("https://item.taobao.com/item.htm?id=1&标题=😀");
  EXPECT_EQ(toolbar_.AddressText(), "https://item.taobao.com/item.htm?id=1&标题=😀");
}

TEST_F(ToolbarTest, ItemsAreArialAtTheDefaultSizeTimes1Point1AndFollowTheTextScale) {
  // DPI scale 1.0 matches BareControlHost::DpiScale, and text scale 1.0 is the host's default.
  const int expected = ToolbarFontHeight(SystemFont::PixelHeight(), 1.0f, 1.0);
  EXPECT_EQ(toolbar_.FontPixelHeight(), expected);
  for (int i = 0; i < kToolbarItemCount; ++i) {
    const auto font = FontOf(toolbar_.Item(i));
    EXPECT_EQ(font.family, "Arial") << "item " << i;
    EXPECT_NEAR(font.pixels, expected, windowtest::kFontTolerance) << "item " << i;
  }
  // The button's label inherits the font.
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(toolbar_.Item(1)));
  EXPECT_NEAR(FontOf(label).pixels, expected, windowtest::kFontTolerance);

  // The host's text scale takes effect only when UpdateFont reads it, so it is set first.
  host_.textScale = 1.5;
  toolbar_.UpdateFont();
  const int larger = ToolbarFontHeight(SystemFont::PixelHeight(), 1.0f, 1.5);
  // If the larger size did not exceed the old one, the wait below would pass without proving any
  // change.
  EXPECT_GT(larger, expected);
  // The widgets take the new style when GTK next validates styles.
  EXPECT_TRUE(RunUntil(
      [&] { return std::abs(FontOf(label).pixels - larger) < windowtest::kFontTolerance; }));
  EXPECT_NEAR(FontOf(toolbar_.Item(0)).pixels, larger, windowtest::kFontTolerance);
  EXPECT_NEAR(FontOf(label).pixels, larger, windowtest::kFontTolerance);
}

TEST_F(ToolbarTest, ResizePlacesTheItemsExactlyWhereTheFormulasSay) {
  const Rect client{0, 0, 1280, 720};
  const Rect rest = toolbar_.Resize(client);
  // The entry's line height feeds the layout formula; without it the expected rectangles cannot be
  // computed.
  const std::optional<int> metric = SystemFont::LineHeight(toolbar_.Item(0));
  ASSERT_TRUE(metric.has_value());
  const ToolbarGeometry expected = LayoutToolbar(client, 1.0f, 1.0, metric);
  EXPECT_EQ(rest, expected.rest);
  // The widgets get exactly these rectangles: the theme's minimum sizes do not widen them.
  ASSERT_TRUE(RunUntil([&] {
    // Every item must match its rectangle in the same iteration; a single mismatch keeps the poll
    // going until the timeout.
    for (int i = 0; i < kToolbarItemCount; ++i) {
      if (!(AllocatedRect(toolbar_.Item(i)) == expected.items[i])) return false;
    }
    return true;
  })) << "address edit at "
      << testing::PrintToString(AllocatedRect(toolbar_.Item(0))) << ", expected "
      << testing::PrintToString(expected.items[0]) << "; go button at "
      << testing::PrintToString(AllocatedRect(toolbar_.Item(1))) << ", expected "
      << testing::PrintToString(expected.items[1]);
}

}  // namespace
}  // namespace trawlbox
