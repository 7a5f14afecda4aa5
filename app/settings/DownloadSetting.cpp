/*
 * Builds and runs the GTK settings panel: its group boxes, check boxes, entries, buttons and hint
 * view. Create must come first: it records the owner, loads the CSS font, makes every control from
 * kPanelControls, sorts the widgets into member slots by id, lays them out, loads the stored
 * settings and fills the hint. Layout asks LayoutDownloadSetting for rectangles and places the
 * widgets through the owner. The folder picker, folder opener and message host come from Desktop;
 * when they are unset, GTK dialogs and DesktopLauncher are used instead.
 */
#include "app/settings/DownloadSetting.h"

#include <utility>

#include "app/dialogs/GtkMessageBox.h"
#include "app/gtk/DesktopLauncher.h"
#include "app/gtk/SystemFont.h"
#include "app/logic/DownloadSettingLayout.h"
#include "base/PathNames.h"

namespace trawlbox {

namespace {

// Runs a modal folder chooser. It returns nullopt on cancel or when the chosen folder has no local
// path.
std::optional<std::string> PickFolderWithGtk() {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      "选择位置", nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "取消", GTK_RESPONSE_CANCEL,
      "选择", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  std::optional<std::string> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = path;
      // gtk_file_chooser_get_filename returns a newly allocated string, so it is freed once it has
      // been copied into chosen.
      g_free(path);
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

std::string EntryText(GtkWidget* entry) { return gtk_entry_get_text(GTK_ENTRY(entry)); }

}  // namespace

DownloadSetting::DownloadSetting() : DownloadSetting(Desktop{}) {}

// Copies the key tables into the instance so the stored-settings code can read them per panel.
DownloadSetting::DownloadSetting(Desktop desktop)
    : desktop_(std::move(desktop)), panelScale_(kPanelScale) {
  for (int i = 0; i < kCategoryCount; ++i) categoryKeys_[i] = kCategoryKeys[i];
  for (int i = 0; i < 6; ++i) saveKeys_[i] = kSaveControlKeys[i];
}

DownloadSetting::~DownloadSetting() {}

// Without an injected host, a single static GTK message box with no owner serves every panel.
MessageBoxHost& DownloadSetting::Messages() {
  if (desktop_.messages) return *desktop_.messages;
  static GtkMessageBox withoutOwner;
  return withoutOwner;
}

GtkWidget* DownloadSetting::MakeControl(const PanelControlSpec& spec) {
  switch (spec.kind) {
    case PanelControlKind::GroupBox: {
      GtkWidget* frame = gtk_frame_new(spec.text);
      gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_ETCHED_IN);
      return frame;
    }
    case PanelControlKind::CheckBox:
      return gtk_check_button_new_with_label(spec.text);
    case PanelControlKind::Edit: {
      GtkWidget* entry = gtk_entry_new();
      gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);  // the layout decides the width
      return entry;
    }
    case PanelControlKind::Button: {
      GtkWidget* button = gtk_button_new_with_label(spec.text);
      // The click reaches the owner as its control id. The handler dereferences owner_, which
      // Create sets before any button is made.
      g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* clicked, gpointer self) {
                         static_cast<DownloadSetting*>(self)->owner_->DispatchCommand(
                             ControlId(GTK_WIDGET(clicked)));
                       }),
                       this);
      return button;
    }
    case PanelControlKind::Hint: {
      GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                     GTK_POLICY_ALWAYS);
      gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
      // hintView_ is set only here; HintText and Create read the text view, while the returned
      // scroller is what is placed.
      hintView_ = gtk_text_view_new();
      gtk_text_view_set_editable(GTK_TEXT_VIEW(hintView_), FALSE);
      gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(hintView_), FALSE);
      gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(hintView_), GTK_WRAP_WORD_CHAR);
      gtk_text_view_set_left_margin(GTK_TEXT_VIEW(hintView_), 2);
      // A provider added to a style context styles only that widget, so the text view inside the
      // scroller needs the font as well.
      gtk_style_context_add_provider(gtk_widget_get_style_context(hintView_),
                                     GTK_STYLE_PROVIDER(font_.get()),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      gtk_container_add(GTK_CONTAINER(scroller), hintView_);
      gtk_widget_show(hintView_);
      return scroller;
    }
  }
  return nullptr;
}

void DownloadSetting::Create(ControlHost& owner, const IniStore& store) {
  owner_ = &owner;
  GtkWidget* parent = owner.ControlParent();
  // The style is loaded before the controls use it, so they are created with their font.
  font_.reset(gtk_css_provider_new());
  // UpdateFont returns early without an owner, which is why owner_ is assigned first.
  UpdateFont();

  int category = 0;
  int save = 0;
  for (int i = 0; i < kPanelControlCount; ++i) {
    const PanelControlSpec& spec = kPanelControls[i];
    GtkWidget* control = MakeControl(spec);
    gtk_style_context_add_provider(gtk_widget_get_style_context(control),
                                   GTK_STYLE_PROVIDER(font_.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    AddControl(parent, control, spec.id);
    gtk_widget_show(control);
    controls_[i] = control;
    // Ids 501–505 and 511–516 fill their arrays in table order, so the order of kPanelControls
    // decides each index, such as kSaveLocationIndex.
    switch (spec.id) {
      case 500:
        downloadGroup_ = control;
        break;
      case 510:
        saveGroup_ = control;
        break;
      case 520:
        collectProduct_ = control;
        break;
      case 521:
        collectComments_ = control;
        break;
      case kOriginalsBoxId:
        originalsBox_ = control;
        break;
      case kWriteJsonBoxId:
        writeJsonBox_ = control;
        break;
      default:
        if (spec.id >= 501 && spec.id <= 505) categoryBoxes_[category++] = control;
        if (spec.id >= 511 && spec.id <= 516) saveControls_[save++] = control;
        break;
    }
  }

  GtkAllocation allocation;
  gtk_widget_get_allocation(parent, &allocation);
  // The first layout uses the parent's current allocation; later resizes call Layout again.
  Layout(Rect{0, 0, allocation.width, allocation.height});
  // Stored settings are loaded only after every control exists, because loading writes into the
  // check boxes and entries.
  LoadDownloadSettings(*this, store);
  GtkTextBuffer* hint = gtk_text_view_get_buffer(GTK_TEXT_VIEW(hintView_));
  gtk_text_buffer_set_text(hint, kRuleHintText.data(), static_cast<int>(kRuleHintText.size()));
}

// Without an owner the geometry is computed but nothing is placed; in both cases the browser area
// is returned.
Rect DownloadSetting::Layout(const Rect& area) {
  const float dpiScale = owner_ ? owner_->DpiScale() : 1.0f;
  const double textScale = owner_ ? owner_->TextScale() : 1.0;
  // The line height comes from the save-location edit's default font, not the panel font.
  const DownloadSettingGeometry g =
      LayoutDownloadSetting(area, dpiScale, textScale, SystemFont::LineHeight(saveControls_[0]));
  if (owner_) {
    GtkWidget* parent = owner_->ControlParent();
    PlaceControl(parent, downloadGroup_, g.downloadGroup);
    for (int i = 0; i < kCategoryCount; ++i)
      PlaceControl(parent, categoryBoxes_[i], g.categoryBoxes[i]);
    PlaceControl(parent, originalsBox_, g.originalsBox);
    PlaceControl(parent, writeJsonBox_, g.writeJsonBox);
    PlaceControl(parent, saveGroup_, g.saveGroup);
    for (int i = 0; i < 6; ++i) PlaceControl(parent, saveControls_[i], g.saveControls[i]);
    PlaceControl(parent, collectComments_, g.collectComments);
    PlaceControl(parent, collectProduct_, g.collectProduct);
  }
  return g.browserArea;
}

void DownloadSetting::UpdateFont() {
  if (!owner_) return;
  // Stores the panel's pixel height and rewrites the shared CSS, so every control holding font_
  // takes the new size.
  fontPixelHeight_ =
      PanelFontHeight(SystemFont::PixelHeight(), owner_->DpiScale(), owner_->TextScale());
  LoadCss(font_.get(), ControlCss(fontPixelHeight_));
}

void DownloadSetting::ChooseLocation() {
  // An injected chooser takes precedence; an empty path, like a cancel, leaves the entry
  // unchanged.
  const auto chosen = desktop_.chooseFolder ? desktop_.chooseFolder() : PickFolderWithGtk();
  if (chosen && !chosen->empty()) SetSaveLocationText(*chosen);
}

void DownloadSetting::OpenLocation() {
  const std::string location = SaveLocationText();
  // Checks run in order: an empty entry warns first, then a missing folder; only an existing
  // folder is opened.
  if (location.empty()) {
    Messages().Show(Message{kChooseLocationFirstText, kHintTitle, MessageIcon::Warning});
    return;
  }
  if (!IsDirectory(location)) {
    Messages().Show(Message{kFolderMissingText, kHintTitle, MessageIcon::Warning});
    return;
  }
  if (desktop_.openFolder) {
    desktop_.openFolder(location);
  } else {
    DesktopLauncher::OpenFolder(location, Messages());
  }
}

std::string DownloadSetting::HintText() const {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(hintView_));
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  // FALSE leaves out hidden characters; the copy into result is made before the buffer's string is
  // freed.
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result = text;
  g_free(text);
  return result;
}

// index must lie in 0..kCategoryCount-1, since the array is indexed without a check.
bool DownloadSetting::IsCategoryChecked(int index) const {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(categoryBoxes_[index]));
}

void DownloadSetting::SetCategoryChecked(int index, bool checked) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(categoryBoxes_[index]), checked);
}

bool DownloadSetting::IsOriginalsChecked() const {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(originalsBox_));
}

void DownloadSetting::SetOriginalsChecked(bool checked) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(originalsBox_), checked);
}

bool DownloadSetting::IsWriteJsonChecked() const {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(writeJsonBox_));
}

void DownloadSetting::SetWriteJsonChecked(bool checked) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(writeJsonBox_), checked);
}

std::string DownloadSetting::SaveLocationText() const {
  return EntryText(saveControls_[kSaveLocationIndex]);
}

void DownloadSetting::SetSaveLocationText(const std::string& text) {
  gtk_entry_set_text(GTK_ENTRY(saveControls_[kSaveLocationIndex]), text.c_str());
}

bool DownloadSetting::IsSubfolderChecked() const {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(saveControls_[kSubfolderSwitchIndex]));
}

void DownloadSetting::SetSubfolderChecked(bool checked) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(saveControls_[kSubfolderSwitchIndex]), checked);
}

std::string DownloadSetting::RuleText() const {
  return EntryText(saveControls_[kSubfolderRuleIndex]);
}

void DownloadSetting::SetRuleText(const std::string& text) {
  gtk_entry_set_text(GTK_ENTRY(saveControls_[kSubfolderRuleIndex]), text.c_str());
}

// Order: the five categories, "下载原图", "保存JSON", the six save controls in index order, then
// collectProduct_; collectComments_ does not appear.
std::vector<GtkWidget*> DownloadSetting::TabOrder() const {
  std::vector<GtkWidget*> order(categoryBoxes_.begin(), categoryBoxes_.end());
  order.push_back(originalsBox_);
  order.push_back(writeJsonBox_);
  order.insert(order.end(), saveControls_.begin(), saveControls_.end());
  order.push_back(collectProduct_);
  return order;
}

// True only for the save-location and rule entries.
bool DownloadSetting::IsSelectAllEdit(GtkWidget* control) const {
  return control == saveControls_[kSaveLocationIndex] ||
         control == saveControls_[kSubfolderRuleIndex];
}

}  // namespace trawlbox
