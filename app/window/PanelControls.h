#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "settings/DownloadSettings.h"

namespace trawlbox {

// The download settings panel as the capture component sees it: the settings and collect
// buttons (DownloadSettingControls), its two location buttons, and its controls in the
// keyboard's tab order. The window's panel implements it. UI thread only.
class PanelControls : public DownloadSettingControls {
 public:
  // "选择位置": the folder picker; a chosen folder becomes the save location.
  virtual void ChooseLocation() = 0;
  // "打开位置": the save location in the desktop's file manager.
  virtual void OpenLocation() = 0;
  // The controls the keyboard's tab list takes from the panel, in order: the five category
  // boxes, "下载原图", "保存JSON", the six save controls and "采集商品信息".
  virtual std::vector<GtkWidget*> TabOrder() const = 0;
  // Whether `control` is one of the panel's text edits in which Ctrl+A selects the whole text
  // (the save location and the subfolder rule).
  virtual bool IsSelectAllEdit(GtkWidget* control) const = 0;
};

}  // namespace trawlbox
