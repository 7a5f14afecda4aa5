#pragma once

#include <gtk/gtk.h>

#include <string>

#include "base/Rect.h"

namespace trawlbox {

// What the toolbar and the settings panel need of the window that carries their controls.
// The main window implements it; window tests use a bare window. UI thread only.
class ControlHost {
 public:
  virtual ~ControlHost() = default;
  // The container (a GtkLayout) the controls are placed on, in client-area pixels.
  virtual GtkWidget* ControlParent() = 0;
  // The window's DPI divided by 96. GTK lays out in logical pixels and scales by itself, so
  // the main window reports 1.0.
  virtual float DpiScale() const = 0;
  // The desktop's text scaling factor; 1.0 when none is set.
  virtual double TextScale() const = 0;
  // A button was pressed: the command id goes to the window's command dispatch.
  virtual void DispatchCommand(int commandId) = 0;
};

// Puts `control` on the layout `parent` and records its command id (readable with
// ControlId; the widget's name becomes "control-<id>").
void AddControl(GtkWidget* parent, GtkWidget* control, int commandId);
// Records the command id of a control or menu item.
void SetControlId(GtkWidget* control, int commandId);
// The command id recorded by AddControl or SetControlId; 0 when none.
int ControlId(GtkWidget* control);
// Moves and sizes a control on its layout (negative sizes count as 0). Changes nothing when
// the control already has that place, so that laying out again does not queue a resize.
void PlaceControl(GtkWidget* parent, GtkWidget* control, const Rect& rect);
// The control's place as last given to PlaceControl.
Rect PlacedRect(GtkWidget* parent, GtkWidget* control);

// Loads `css` into `provider`; a programming error in the style text aborts.
void LoadCss(GtkCssProvider* provider, const std::string& css);

// The style of the toolbar's and the panel's controls: "Arial" at `pixelHeight` on every
// control (labels inside buttons, boxes and frames inherit it), and no minimum height or
// vertical padding of the theme, so the controls take exactly the height the layout gives
// them.
std::string ControlCss(int pixelHeight);

}  // namespace trawlbox
