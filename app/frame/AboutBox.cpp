/*
 * Builds and runs the About dialog. It is a modal dialog destroyed with its parent, with one "确定"
 * button and a row that holds the 48-pixel program icon beside a markup label. It blocks until any
 * response and then destroys the dialog.
 */
#include "app/frame/AboutBox.h"

#include "app/frame/AppIcon.h"
#include "app/gtk/GObjectPtr.h"

namespace trawlbox {

void AboutBox::Run(GtkWindow* parent) {
  GtkWidget* dialog = gtk_dialog_new_with_buttons(
      kTitle, parent,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "确定",
      GTK_RESPONSE_OK, nullptr);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  gtk_container_set_border_width(GTK_CONTAINER(row), 16);
  // The GObjectPtr drops this reference at the end of Run; the image made from the pixbuf below
  // holds its own.
  const GObjectPtr<GdkPixbuf> icon(AppIcon::Pixbuf(48));
  gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_pixbuf(icon.get()), FALSE, FALSE, 0);

  GtkWidget* text = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(text),
                       "<big><b>Trawlbox</b></big>\n"
                       "版本 1.0\n\n"
                       "在内置浏览器中打开网店的商品页面，\n"
                       "一键把商品的信息、图片、视频和评论保存到文件夹。");
  // Places the text at the left edge of the space the label gets.
  gtk_label_set_xalign(GTK_LABEL(text), 0);
  gtk_box_pack_start(GTK_BOX(row), text, FALSE, FALSE, 0);

  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);
  gtk_widget_show_all(dialog);
  // Returns on any response, Escape and the close box included; the response is not used.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace trawlbox
