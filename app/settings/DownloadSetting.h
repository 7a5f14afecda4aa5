#pragma once

#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/gtk/GObjectPtr.h"
#include "app/window/CommandIds.h"
#include "app/window/ControlHost.h"
#include "app/window/PanelControls.h"
#include "base/MessageBox.h"
#include "settings/DownloadSettings.h"

namespace trawlbox {

// Kinds of the panel's controls.
enum class PanelControlKind { GroupBox, CheckBox, Edit, Button, Hint };

struct PanelControlSpec {
  const char* text;
  int id;
  PanelControlKind kind;
};

inline constexpr int kPanelControlCount = 17;
// The "下载原图" box: fetch the full-size original of every picture first.
inline constexpr int kOriginalsBoxId = 506;
// The "保存JSON" box: write the capture's record as JSON when it ends.
inline constexpr int kWriteJsonBoxId = 507;
// The panel's controls in creation order (also their order on the layout, bottom first).
inline constexpr std::array<PanelControlSpec, kPanelControlCount> kPanelControls = {{
    {"下载设置", 500, PanelControlKind::GroupBox},
    {"下载主图", 501, PanelControlKind::CheckBox},
    {"下载SKU图", 502, PanelControlKind::CheckBox},
    {"下载详情图", 503, PanelControlKind::CheckBox},
    {"下载主图视频", 504, PanelControlKind::CheckBox},
    {"下载规格参数", 505, PanelControlKind::CheckBox},
    {"下载原图", kOriginalsBoxId, PanelControlKind::CheckBox},
    {"保存JSON", kWriteJsonBoxId, PanelControlKind::CheckBox},
    {"保存位置", 510, PanelControlKind::GroupBox},
    {"", 511, PanelControlKind::Edit},  // save location
    {"选择位置", kCommandChooseLocation, PanelControlKind::Button},
    {"打开位置", kCommandOpenLocation, PanelControlKind::Button},
    {"下载到子文件夹，文件名规则如下", 514, PanelControlKind::CheckBox},
    {"", 515, PanelControlKind::Edit},  // subfolder rule
    {"", 516, PanelControlKind::Hint},
    {"采集评论", kCommandCollectComments, PanelControlKind::Button},
    {"采集商品信息", kCommandCollectProduct, PanelControlKind::Button},
}};

inline constexpr std::string_view kRuleHintText =
    "支持{id}、{title}、{shopName}规则,分别表示商品id，商品名称，店铺名称";

// The download settings panel at the right edge of the main window, below the toolbar: the
// five content categories, "下载原图" and "保存JSON", the save location with its two buttons, the
// subfolder rule with its hint, and the two collect buttons. Its controls sit directly on the
// window's control parent; its buttons send their command ids to the window's command dispatch,
// where the capture engine's component takes them. UI thread only.
class DownloadSetting : public PanelControls {
 public:
  // What the panel uses of the desktop: messages (boxes without owner), the folder picker
  // (the chosen folder's path, or nullopt when cancelled) and opening a folder in the file
  // manager. Empty members select the GTK implementations.
  struct Desktop {
    MessageBoxHost* messages = nullptr;
    std::function<std::optional<std::string>()> chooseFolder;
    std::function<void(const std::string& path)> openFolder;
  };

  DownloadSetting();
  explicit DownloadSetting(Desktop desktop);
  ~DownloadSetting() override;
  DownloadSetting(const DownloadSetting&) = delete;
  DownloadSetting& operator=(const DownloadSetting&) = delete;

  // Creates the controls in their order, builds the panel font, lays the panel out in the
  // owner's client area, loads the settings from `store` (the settings file beside the
  // executable unless told otherwise) and sets the hint text. Called once.
  void Create(ControlHost& owner, const IniStore& store = ConfigStore());
  bool IsCreated() const { return owner_ != nullptr; }

  // Places the controls at the right of `area` and returns the area left for the view.
  Rect Layout(const Rect& area);
  // Builds the panel font again from the current scales and gives it to every control.
  void UpdateFont();
  int FontPixelHeight() const { return fontPixelHeight_; }

  // "选择位置": the folder picker; a chosen folder replaces the save location's text,
  // cancelling changes nothing. Nothing is stored.
  void ChooseLocation() override;
  // "打开位置": opens the folder named by the save location in the desktop's file manager,
  // or says why not ("请先选择保存位置" when empty, "文件夹不存在" when it is no directory,
  // and a box when the desktop has no file manager for it or it fails to start).
  void OpenLocation() override;

  GtkWidget* GetSaveControl(int index) const { return saveControls_[index]; }
  const std::array<GtkWidget*, kCategoryCount>& GetCategoryBoxes() const { return categoryBoxes_; }
  GtkWidget* GetOriginalsBox() const { return originalsBox_; }
  GtkWidget* GetWriteJsonBox() const { return writeJsonBox_; }
  const std::array<GtkWidget*, 6>& GetSaveControls() const { return saveControls_; }
  GtkWidget* GetCollectProductButton() const { return collectProduct_; }
  GtkWidget* GetCollectCommentsButton() const { return collectComments_; }
  std::array<std::string_view, kCategoryCount> GetCategoryKeys() const { return categoryKeys_; }
  std::array<std::string_view, 6> GetSaveKeys() const { return saveKeys_; }
  // Every control in creation order.
  const std::array<GtkWidget*, kPanelControlCount>& Controls() const { return controls_; }
  std::string HintText() const;

  // PanelControls
  std::vector<GtkWidget*> TabOrder() const override;
  bool IsSelectAllEdit(GtkWidget* control) const override;

  // DownloadSettingControls
  bool IsCategoryChecked(int index) const override;
  void SetCategoryChecked(int index, bool checked) override;
  std::string SaveLocationText() const override;
  void SetSaveLocationText(const std::string& text) override;
  bool IsSubfolderChecked() const override;
  void SetSubfolderChecked(bool checked) override;
  std::string RuleText() const override;
  void SetRuleText(const std::string& text) override;
  bool IsOriginalsChecked() const override;
  void SetOriginalsChecked(bool checked) override;
  bool IsWriteJsonChecked() const override;
  void SetWriteJsonChecked(bool checked) override;

 private:
  GtkWidget* MakeControl(const PanelControlSpec& spec);
  MessageBoxHost& Messages();

  Desktop desktop_;
  ControlHost* owner_ = nullptr;
  GObjectPtr<GtkCssProvider> font_;
  int fontPixelHeight_ = 0;
  GtkWidget* downloadGroup_ = nullptr;
  GtkWidget* saveGroup_ = nullptr;
  GtkWidget* collectProduct_ = nullptr;
  GtkWidget* collectComments_ = nullptr;
  std::array<GtkWidget*, kCategoryCount> categoryBoxes_{};
  GtkWidget* originalsBox_ = nullptr;
  GtkWidget* writeJsonBox_ = nullptr;
  std::array<GtkWidget*, 6> saveControls_{};
  std::array<std::string_view, kCategoryCount> categoryKeys_{};
  std::array<std::string_view, 6> saveKeys_{};
  std::array<GtkWidget*, kPanelControlCount> controls_{};
  GtkWidget* hintView_ = nullptr;  // the text view inside the hint's scrolled window
  double panelScale_;
};

}  // namespace trawlbox
