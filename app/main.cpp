// Trawlbox: start-up. Reads the command line, gives the process its application identity,
// opens the first main window and runs the GTK main loop until the last main window is gone.
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/AppWindow.h"
#include "app/StartupOptions.h"

int main(int argc, char** argv) {
  using namespace trawlbox;

  // The whole command line, the program path included, before GTK takes its own options.
  StartupOptions options;
  if (argc > 1) options = ParseCommandLine(std::vector<std::string>(argv, argv + argc));

  // The desktop's application id (also the X11 window class); GTK wants it before gtk_init.
  g_set_prgname(options.appId.c_str());
  g_set_application_name(AppWindow::kApplicationTitle);
  gtk_init(&argc, &argv);

  AppWindowOptions first;
  first.creationMode = options.creationMode;
  first.viewOptions = options.viewOptions;
  first.initialUri = options.initialUri;
  first.userDataFolder = options.userDataFolder;
  first.isMainWindow = true;
  first.withToolbar = true;
  AppWindow::Open(std::move(first));

  // Every main window lives on this thread; the loop ends when the last one is destroyed.
  gtk_main();
  return 0;
}
