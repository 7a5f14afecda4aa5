/*
 * Tests the download-settings panel on a bare GTK host that uses a config.ini in a temporary
 * folder. The panel builds its controls from the kPanelControls table and reads the stored
 * settings at creation. Its clicks only toggle boxes or send command ids to the host. Opening and
 * choosing the save location go through the injected Desktop hooks (message host, folder picker,
 * opener), or through the real GTK chooser when the hooks are null. Font size and layout must
 * equal what PanelFontHeight and LayoutDownloadSetting compute. The fixture points the hooks at
 * recording members so tests can read back what was shown, opened or picked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "app/gtk/SystemFont.h"
#include "app/logic/DownloadSettingLayout.h"
#include "app/settings/DownloadSetting.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

using windowtest::AllocatedRect;
using windowtest::BareControlHost;
using windowtest::DialogAnswerer;
using windowtest::FontOf;
using windowtest::RunUntil;
using windowtest::TempFolder;

// Keeps every message it is shown and always answers Ok, so no real box can block the test.
class RecordingMessages : public MessageBoxHost {
 public:
  MessageAnswer Show(const Message& message) override {
    shown.push_back(message);
    return MessageAnswer::Ok;
  }
  std::vector<Message> shown;
};

// Frame and button labels may be null and then read as empty. Check buttons are GtkButtons, so
// their label is read through the button branch.
std::string TextOf(GtkWidget* widget) {
  if (GTK_IS_FRAME(widget)) return gtk_frame_get_label(GTK_FRAME(widget)) ?: "";
  if (GTK_IS_ENTRY(widget)) return gtk_entry_get_text(GTK_ENTRY(widget));
  if (GTK_IS_BUTTON(widget)) return gtk_button_get_label(GTK_BUTTON(widget)) ?: "";
  return "";
}

// Button excludes toggle buttons because check buttons derive from GtkToggleButton, which derives
// from GtkButton; without that, a check box would pass as a Button. A Hint is recognised as a
// scrolled window.
bool IsKind(GtkWidget* widget, PanelControlKind kind) {
  switch (kind) {
    case PanelControlKind::GroupBox:
      return GTK_IS_FRAME(widget);
    case PanelControlKind::CheckBox:
      return GTK_IS_CHECK_BUTTON(widget);
    case PanelControlKind::Edit:
      return GTK_IS_ENTRY(widget);
    case PanelControlKind::Button:
      return GTK_IS_BUTTON(widget) && !GTK_IS_TOGGLE_BUTTON(widget);
    case PanelControlKind::Hint:
      return GTK_IS_SCROLLED_WINDOW(widget);
  }
  // Reached only for a value outside the enum.
  return false;
}

class DownloadSettingTest : public testing::Test {
 protected:
  // The panel, created on the bare window with the settings file of the temporary folder.
  DownloadSetting& Create() {
    // Create must come first in each test: it builds the controls on host_ and loads whatever
    // config.ini holds at that moment.
    panel_.Create(host_, Store());
    return panel_;
  }
  IniStore Store() const { return IniStore(ConfigPath(), true); }
  std::string ConfigPath() const { return folder_.Path() + "/config.ini"; }
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before Create reads it.
  void WriteConfig(const std::string& text) const { std::ofstream(ConfigPath()) << text; }

  TempFolder folder_;
  BareControlHost host_;
  RecordingMessages messages_;
  std::vector<std::string> opened_;
  // An empty answer stands for a cancelled picker. The picker hook returns this answer and counts
  // each run in pickerRuns_.
  std::optional<std::string> pickerAnswer_;
  int pickerRuns_ = 0;
  // Declared last so that messages_, pickerAnswer_ and opened_, which its hooks use, are built
  // before the panel and destroyed after it.
  DownloadSetting panel_{
      DownloadSetting::Desktop{&messages_,
                               [this] {
                                 ++pickerRuns_;
                                 return pickerAnswer_;
                               },
                               [this](const std::string& path) { opened_.push_back(path); }}};
};

// ControlParent must hold exactly kPanelControlCount children, in the same order as Controls().
TEST_F(DownloadSettingTest, CreatesTheControlsOfItsTableInOrder) {
  Create();
  const auto& controls = panel_.Controls();
  // Creation order is also the order on the layout.
  GList* children = gtk_container_get_children(GTK_CONTAINER(host_.ControlParent()));
  ASSERT_EQ(g_list_length(children), static_cast<unsigned>(kPanelControlCount));
  int i = 0;
  for (GList* item = children; item; item = item->next, ++i) {
    EXPECT_EQ(GTK_WIDGET(item->data), controls[i]) << "position " << i;
  }
  // Frees only the list; the widgets still belong to the container.
  g_list_free(children);

  // Each control is its row of the panel's table; the rule edit shows the default rule,
  // loaded at creation.
  for (int c = 0; c < kPanelControlCount; ++c) {
    const PanelControlSpec& spec = kPanelControls[c];
    SCOPED_TRACE(spec.id);
    EXPECT_EQ(ControlId(controls[c]), spec.id);
    EXPECT_TRUE(IsKind(controls[c], spec.kind));
    // The control with id 515 shows "{title}" instead of its table text.
    EXPECT_EQ(TextOf(controls[c]), spec.id == 515 ? std::string("{title}") : spec.text);
    EXPECT_TRUE(gtk_widget_get_visible(controls[c]));
    EXPECT_TRUE(gtk_widget_get_sensitive(controls[c]));
  }
  // The lists the capture controller uses.
  for (int c = 0; c < kCategoryCount; ++c) {
    // The category boxes directly follow control 0. Then come the originals box at 6, the JSON box
    // at 7, the save controls at 9 to 14, and the product button at 16.
    EXPECT_EQ(panel_.GetCategoryBoxes()[c], controls[1 + c]);
  }
  EXPECT_EQ(panel_.GetOriginalsBox(), controls[6]);
  EXPECT_EQ(panel_.GetWriteJsonBox(), controls[7]);
  for (int s = 0; s < 6; ++s) EXPECT_EQ(panel_.GetSaveControl(s), controls[9 + s]);
  EXPECT_EQ(panel_.GetCollectProductButton(), controls[16]);
  EXPECT_EQ(panel_.GetCategoryKeys()[1], "SKU图");
  EXPECT_EQ(panel_.GetSaveKeys()[4], "子文件夹名称");
  // Save key 1 is empty, so that control is stored under no key.
  EXPECT_EQ(panel_.GetSaveKeys()[1], "");
}

TEST_F(DownloadSettingTest, WithoutASettingsFileShowsTheDefaultsAndTheHint) {
  Create();
  for (int c = 0; c < kCategoryCount; ++c) EXPECT_FALSE(panel_.IsCategoryChecked(c)) << c;
  EXPECT_FALSE(panel_.IsOriginalsChecked());
  EXPECT_FALSE(panel_.IsWriteJsonChecked());
  EXPECT_EQ(panel_.SaveLocationText(), "");
  EXPECT_FALSE(panel_.IsSubfolderChecked());
  EXPECT_EQ(panel_.RuleText(), "{title}");
  EXPECT_EQ(panel_.HintText(),
            "支持{id}、{title}、{shopName}规则,分别表示商品id，商品名称，店铺名称");
  EXPECT_FALSE(std::filesystem::exists(ConfigPath())) << "loading must not create the file";
}

// Only a value of exactly "1" checks a box, so "true", "01" and "2" all leave it unchecked. The
// path with a space and non-ASCII characters is shown exactly as stored.
TEST_F(DownloadSettingTest, LoadsTheStoredSettingsAtCreation) {
  WriteConfig(
      "[保存设置]\n保存路径=/srv/商品 图片\n保存到子文件夹=1\n子文件夹名称={shopName}-{id}\n"
      "[下载设置]\n主图=1\nSKU图=true\n详情图=1\n商品视频=01\n商品参数=2\n原图=1\nJSON=1\n");
  Create();
  EXPECT_TRUE(panel_.IsOriginalsChecked());
  EXPECT_TRUE(panel_.IsWriteJsonChecked());
  EXPECT_TRUE(panel_.IsCategoryChecked(0));
  EXPECT_FALSE(panel_.IsCategoryChecked(1)) << "only exactly \"1\" checks a box";
  EXPECT_TRUE(panel_.IsCategoryChecked(2));
  EXPECT_FALSE(panel_.IsCategoryChecked(3));
  EXPECT_FALSE(panel_.IsCategoryChecked(4));
  EXPECT_EQ(panel_.SaveLocationText(), "/srv/商品 图片");
  EXPECT_TRUE(panel_.IsSubfolderChecked());
  EXPECT_EQ(panel_.RuleText(), "{shopName}-{id}");
}

// Each click only flips the widget's own state: no command reaches the host and no settings file
// is written.
TEST_F(DownloadSettingTest, ClickingBoxesOnlyTogglesThemAndWritesNothing) {
  Create();
  gtk_button_clicked(GTK_BUTTON(panel_.GetCategoryBoxes()[3]));
  gtk_button_clicked(GTK_BUTTON(panel_.GetSaveControl(3)));
  gtk_button_clicked(GTK_BUTTON(panel_.GetOriginalsBox()));
  gtk_button_clicked(GTK_BUTTON(panel_.GetWriteJsonBox()));
  EXPECT_TRUE(panel_.IsCategoryChecked(3));
  EXPECT_TRUE(panel_.IsOriginalsChecked());
  EXPECT_TRUE(panel_.IsWriteJsonChecked());
  EXPECT_TRUE(panel_.IsSubfolderChecked());
  EXPECT_TRUE(host_.commands.empty());
  EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
}

// Command ids reach the host in click order, one per click.
TEST_F(DownloadSettingTest, TheFourButtonsSendTheirCommandIds) {
  Create();
  gtk_button_clicked(GTK_BUTTON(panel_.GetSaveControl(1)));
  gtk_button_clicked(GTK_BUTTON(panel_.GetSaveControl(2)));
  gtk_button_clicked(GTK_BUTTON(panel_.GetCollectCommentsButton()));
  gtk_button_clicked(GTK_BUTTON(panel_.GetCollectProductButton()));
  EXPECT_EQ(host_.commands, (std::vector<int>{512, 513, 521, 520}));
}

struct OpenCase {
  const char* name;
  std::function<std::string(const std::string& folder)> location;
  // The location is a function because the temporary folder's path is only known while the test
  // runs.
  const char* message;  // nullptr: the folder is opened
};

// Test names and failure reports show the case by its name.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class DownloadSettingOpenLocation : public DownloadSettingTest,
                                    public testing::WithParamInterface<OpenCase> {};

TEST_P(DownloadSettingOpenLocation, OpensAnExistingFolderOrSaysWhyNot) {
  Create();
  const std::string location = GetParam().location(folder_.Path());
  // Makes sure a plain file exists, so the AFileIsNoFolder case points at something that exists
  // but is not a folder.
  std::ofstream(folder_.Path() + "/a-file.txt") << "x";
  panel_.SetSaveLocationText(location);
  panel_.OpenLocation();
  // A refusal shows exactly one warning box with the case's text and opens nothing. Success shows
  // no box and hands the opener the text exactly as typed, trailing slash included.
  if (GetParam().message) {
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0],
              (Message{GetParam().message, "提示", MessageIcon::Warning, MessageButtons::Ok}));
    EXPECT_TRUE(opened_.empty());
  } else {
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(opened_, (std::vector<std::string>{location}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadSettingOpenLocation,
    testing::Values(
        OpenCase{"Empty", [](const std::string&) { return std::string(); }, "请先选择保存位置"},
        OpenCase{"Missing", [](const std::string& f) { return f + "/nowhere"; }, "文件夹不存在"},
        OpenCase{"AFileIsNoFolder", [](const std::string& f) { return f + "/a-file.txt"; },
                 "文件夹不存在"},
        OpenCase{"ExistingFolder", [](const std::string& f) { return f; }, nullptr},
        OpenCase{"ExistingFolderWithTrailingSlash", [](const std::string& f) { return f + "/"; },
                 nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A cancelled picker leaves the typed text alone and a chosen folder replaces it. The picker runs
// once per ChooseLocation, and choosing does not write config.ini.
TEST_F(DownloadSettingTest, AChosenFolderReplacesTypedTextAndCancelKeepsIt) {
  Create();
  panel_.SetSaveLocationText("typed by hand");
  pickerAnswer_.reset();  // cancelled
  panel_.ChooseLocation();
  EXPECT_EQ(panel_.SaveLocationText(), "typed by hand");
  pickerAnswer_ = "/home/user/采集";
  panel_.ChooseLocation();
  EXPECT_EQ(panel_.SaveLocationText(), "/home/user/采集");
  EXPECT_EQ(pickerRuns_, 2);
  EXPECT_FALSE(std::filesystem::exists(ConfigPath())) << "choosing stores nothing";
}

TEST_F(DownloadSettingTest, TheRealFolderPickerPutsTheChosenFolderIntoTheEdit) {
  // With null picker and opener hooks, the panel falls back to the real GTK folder chooser.
  DownloadSetting panel(DownloadSetting::Desktop{&messages_, nullptr, nullptr});
  panel.Create(host_, Store());
  const std::string chosen = folder_.Path() + "/目标";
  std::filesystem::create_directory(chosen);
  std::string title;
  {
    // set_filename may not apply immediately, so the answerer accepts only once the chooser
    // reports the chosen folder. Other widgets get 0. The answerer is scoped so it is removed
    // before the cancel answerer is installed.
    DialogAnswerer answer([&](GtkWidget* dialog) -> int {
      if (!GTK_IS_FILE_CHOOSER(dialog)) return 0;
      title = gtk_window_get_title(GTK_WINDOW(dialog));
      EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)),
                GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
      gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), chosen.c_str());
      gchar* now = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
      const bool ready = now && chosen == now;
      g_free(now);
      return ready ? GTK_RESPONSE_ACCEPT : 0;
    });
    panel.ChooseLocation();
  }
  EXPECT_EQ(title, "选择位置");
  EXPECT_EQ(panel.SaveLocationText(), chosen);

  {
    DialogAnswerer cancel(
        [](GtkWidget* dialog) { return GTK_IS_FILE_CHOOSER(dialog) ? GTK_RESPONSE_CANCEL : 0; });
    panel.SetSaveLocationText("kept");
    panel.ChooseLocation();
  }
  EXPECT_EQ(panel.SaveLocationText(), "kept");
}

TEST_F(DownloadSettingTest, ControlsAreArialAtTheDefaultSizeTimes1Point15) {
  Create();
  // The expected height comes from the system pixel height scaled by 1.0f and a text scale of 1.0.
  // Every control must use Arial at that size, within kFontTolerance.
  const int expected = PanelFontHeight(SystemFont::PixelHeight(), 1.0f, 1.0);
  EXPECT_EQ(panel_.FontPixelHeight(), expected);
  for (GtkWidget* control : panel_.Controls()) {
    const auto font = FontOf(control);
    EXPECT_EQ(font.family, "Arial") << ControlId(control);
    EXPECT_NEAR(font.pixels, expected, windowtest::kFontTolerance) << ControlId(control);
  }
  // Labels of boxes and frames inherit it.
  EXPECT_NEAR(FontOf(gtk_bin_get_child(GTK_BIN(panel_.GetCategoryBoxes()[0]))).pixels, expected,
              windowtest::kFontTolerance);
  EXPECT_NEAR(FontOf(gtk_frame_get_label_widget(GTK_FRAME(panel_.Controls()[0]))).pixels, expected,
              windowtest::kFontTolerance);
  // UpdateFont reads the host's textScale, and the new style may be applied later, so RunUntil
  // waits for the larger size to show on save control 0.
  host_.textScale = 2.0;
  panel_.UpdateFont();
  const double larger = PanelFontHeight(SystemFont::PixelHeight(), 1.0f, 2.0);
  EXPECT_TRUE(RunUntil([&] {
    return std::abs(FontOf(panel_.GetSaveControl(0)).pixels - larger) < windowtest::kFontTolerance;
  }));
  EXPECT_NEAR(FontOf(panel_.GetSaveControl(0)).pixels,
              PanelFontHeight(SystemFont::PixelHeight(), 1.0f, 2.0), windowtest::kFontTolerance);
}

TEST_F(DownloadSettingTest, LayoutPlacesEveryControlWhereTheFormulasSay) {
  Create();
  // The area starts 45 pixels down, so the y offset is carried through the layout.
  const Rect area{0, 45, 1280, 720};
  const Rect browser = panel_.Layout(area);
  // The geometry is recomputed with the pure LayoutDownloadSetting function, using the same scales
  // and the line height measured on save control 0. The panel's layout must equal it exactly.
  const std::optional<int> metric = SystemFont::LineHeight(panel_.GetSaveControl(0));
  ASSERT_TRUE(metric.has_value());
  const DownloadSettingGeometry g = LayoutDownloadSetting(area, 1.0f, 1.0, metric);
  EXPECT_EQ(browser, g.browserArea);

  std::vector<std::pair<GtkWidget*, Rect>> expected = {
      {panel_.Controls()[0], g.downloadGroup},
      {panel_.Controls()[8], g.saveGroup},
      {panel_.GetOriginalsBox(), g.originalsBox},
      {panel_.GetWriteJsonBox(), g.writeJsonBox},
      {panel_.GetCollectCommentsButton(), g.collectComments},
      {panel_.GetCollectProductButton(), g.collectProduct}};
  for (int c = 0; c < kCategoryCount; ++c) {
    expected.emplace_back(panel_.GetCategoryBoxes()[c], g.categoryBoxes[c]);
  }
  for (int s = 0; s < 6; ++s) expected.emplace_back(panel_.GetSaveControl(s), g.saveControls[s]);

  // The widgets get exactly these rectangles: the theme's minimum sizes do not enlarge them.
  const bool placed = RunUntil([&] {
    for (const auto& [widget, rect] : expected) {
      if (!(AllocatedRect(widget) == rect)) return false;
    }
    return true;
  });
  for (const auto& [widget, rect] : expected) {
    EXPECT_EQ(AllocatedRect(widget), rect) << "control " << ControlId(widget);
  }
  EXPECT_TRUE(placed);
}

}  // namespace
}  // namespace trawlbox
