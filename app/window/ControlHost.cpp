/*
 * Helpers for the toolbar's and the panel's controls on a GtkLayout. Each control's command id is
 * kept as object data under a private key, so ControlId can read it back from any widget.
 * AddControl puts a control at 0,0 with a 0 × 0 size request; PlaceControl later gives it its real
 * place. PlacedRect reads back the layout's x/y child properties and the size request, which is
 * what PlaceControl compares against. LoadCss and ControlCss build and load the style that fits
 * the controls to the heights the layout gives them.
 */
#include "app/window/ControlHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/gtk/SystemFont.h"

namespace trawlbox {

namespace {
constexpr const char* kCommandIdKey = "trawlbox-command-id";
}

void SetControlId(GtkWidget* control, int commandId) {
  // The int is stored in the pointer itself; a widget that never got an id reads back as null,
  // which is 0.
  g_object_set_data(G_OBJECT(control), kCommandIdKey, GINT_TO_POINTER(commandId));
}

void AddControl(GtkWidget* parent, GtkWidget* control, int commandId) {
  SetControlId(control, commandId);
  const std::string name = "control-" + std::to_string(commandId);
  gtk_widget_set_name(control, name.c_str());
  gtk_layout_put(GTK_LAYOUT(parent), control, 0, 0);
  // Stays 0 × 0 until the first PlaceControl, so a control shows nothing before the panel or
  // toolbar is laid out.
  gtk_widget_set_size_request(control, 0, 0);
}

int ControlId(GtkWidget* control) {
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(control), kCommandIdKey));
}

void PlaceControl(GtkWidget* parent, GtkWidget* control, const Rect& rect) {
  const Rect current = PlacedRect(parent, control);
  const int width = std::max(0, rect.Width());
  const int height = std::max(0, rect.Height());
  if (current.left != rect.left || current.top != rect.top) {
    gtk_layout_move(GTK_LAYOUT(parent), control, rect.left, rect.top);
  }
  // Compared with the clamped sizes: a rect 5 wide and −3 high asks for 5 × 0, and a later
  // identical call changes nothing.
  if (current.Width() != width || current.Height() != height) {
    gtk_widget_set_size_request(control, width, height);
  }
}

Rect PlacedRect(GtkWidget* parent, GtkWidget* control) {
  int x = 0;
  int y = 0;
  gtk_container_child_get(GTK_CONTAINER(parent), control, "x", &x, "y", &y, nullptr);
  int width = 0;
  int height = 0;
  gtk_widget_get_size_request(control, &width, &height);
  return Rect::FromSize(x, y, width, height);
}

void LoadCss(GtkCssProvider* provider, const std::string& css) {
  GError* error = nullptr;
  if (!gtk_css_provider_load_from_data(provider, css.c_str(), -1, &error)) {
    std::fprintf(stderr, "Trawlbox: bad style text: %s\n", error ? error->message : "?");
    // Style text is built in code, so a load failure is a programming error and stops the program.
    std::abort();
  }
}

std::string ControlCss(int pixelHeight) {
  return "* { " + SystemFont::FontCss("Arial", pixelHeight) +
         " }\n"
         "entry { min-height: 0; padding-top: 0; padding-bottom: 0; }\n"
         "button { min-height: 0; min-width: 0; padding: 0 4px; }\n"
         "checkbutton { min-height: 0; padding-top: 0; padding-bottom: 0; }\n"
         "scrolledwindow { min-height: 0; }\n";
}

}  // namespace trawlbox
