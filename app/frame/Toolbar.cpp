/*
 * Creates the toolbar's entry and buttons on the owner's control parent, keeps the CSS font
 * provider they share, and places them on each resize. Initialize must run first: it stores the
 * owner, which UpdateFont and Resize need, and fills items_, which the accessors index. Buttons
 * forward their stored control id to the owner's command dispatch. The entry gets no handler here.
 */
#include "app/frame/Toolbar.h"

#include "app/gtk/SystemFont.h"

namespace trawlbox {

Toolbar::~Toolbar() {}

void Toolbar::Initialize(ControlHost& owner) {
  owner_ = &owner;
  GtkWidget* parent = owner.ControlParent();
  // The style is loaded before the items use it, so they are created with their font.
  font_.reset(gtk_css_provider_new());
  UpdateFont();
  for (int i = 0; i < kToolbarItemCount; ++i) {
    const ToolbarItemSpec& spec = kToolbarItems[i];
    GtkWidget* item = nullptr;
    // Only the address edit slot becomes an entry; every other slot becomes a button labelled with
    // its spec text.
    if (i == kAddressEditIndex) {
      item = gtk_entry_new();
      gtk_entry_set_width_chars(GTK_ENTRY(item), 1);  // the layout decides the width
    } else {
      item = gtk_button_new_with_label(spec.text);
      g_signal_connect(
          item, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer self) {
            static_cast<Toolbar*>(self)->owner_->DispatchCommand(ControlId(GTK_WIDGET(button)));
          }),
          this);
    }
    gtk_widget_set_can_focus(item, TRUE);
    gtk_style_context_add_provider(gtk_widget_get_style_context(item),
                                   GTK_STYLE_PROVIDER(font_.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Items start disabled, and only EnableItem turns them on.
    gtk_widget_set_sensitive(item, FALSE);
    AddControl(parent, item, spec.commandId);
    gtk_widget_show(item);
    items_[i] = item;
  }
  GtkAllocation allocation;
  gtk_widget_get_allocation(parent, &allocation);
  Resize(Rect{0, 0, allocation.width, allocation.height});
}

Rect Toolbar::Resize(const Rect& client) {
  // Before Initialize there is no owner, so both scales default to 1 and nothing is placed; only
  // the remaining area is computed. items_[0] is still null then, so LineHeight gives nullopt.
  const float dpiScale = owner_ ? owner_->DpiScale() : 1.0f;
  const double textScale = owner_ ? owner_->TextScale() : 1.0;
  // The line height comes from the address edit's default font, not the toolbar font.
  const ToolbarGeometry g =
      LayoutToolbar(client, dpiScale, textScale, SystemFont::LineHeight(items_[0]));
  if (owner_) {
    for (int i = 0; i < kToolbarItemCount; ++i) {
      PlaceControl(owner_->ControlParent(), items_[i], g.items[i]);
    }
  }
  return g.rest;
}

void Toolbar::EnableItem(int index, bool enabled) {
  gtk_widget_set_sensitive(items_[index], enabled);
}

void Toolbar::UpdateFont() {
  if (!owner_) return;
  fontPixelHeight_ =
      ToolbarFontHeight(SystemFont::PixelHeight(), owner_->DpiScale(), owner_->TextScale());
  // The one provider is attached to every item, so loading new CSS into it restyles them all at
  // once.
  LoadCss(font_.get(), ControlCss(fontPixelHeight_));
}

std::string Toolbar::AddressText() const {
  return gtk_entry_get_text(GTK_ENTRY(items_[kAddressEditIndex]));
}

void Toolbar::SetAddressText(const std::string& text) {
  gtk_entry_set_text(GTK_ENTRY(items_[kAddressEditIndex]), text.c_str());
}

void Toolbar::SetVisible(bool visible) {
  for (GtkWidget* item : items_) gtk_widget_set_visible(item, visible);
}

}  // namespace trawlbox
