#include "app/gtk/InterfaceLanguage.h"

#include <gtk/gtk.h>

namespace trawlbox {

void InterfaceLanguage::Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // GTK gives each widget a text context in the locale's language and keeps it; a widget
  // shows its text only once realised, so setting the language then reaches every label,
  // entry, menu and dialog of the program, also those made later.
  g_signal_add_emission_hook(
      g_signal_lookup("realize", GTK_TYPE_WIDGET), 0,
      +[](GSignalInvocationHint*, guint count, const GValue* values, gpointer) -> gboolean {
        if (count < 1) return TRUE;
        auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
        PangoContext* context = gtk_widget_get_pango_context(widget);
        PangoLanguage* language = pango_language_from_string(kTag);
        if (context != nullptr && pango_context_get_language(context) != language) {
          pango_context_set_language(context, language);
          gtk_widget_queue_resize(widget);
        }
        return TRUE;  // stay installed
      },
      nullptr, nullptr);
}

}  // namespace trawlbox
