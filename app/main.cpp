// Trawlbox: start-up. Reads the command line, gives the process its application identity,
// opens the first main window and runs the GTK main loop until the last main window is gone.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/UnattendedRun.h"
#include "app/browser/BrowserProfile.h"
#include "app/capture/InteractiveCapture.h"
#include "app/dialogs/GtkMessageBox.h"
#include "app/frame/AppWindow.h"
#include "app/gtk/InterfaceLanguage.h"
#include "app/logic/StartupOptions.h"
#include "base/FolderLock.h"
#include "base/TemporaryFiles.h"
#include "base/TextUnits.h"
#include "capture/CollectOptions.h"

namespace {

std::optional<std::string> ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program ends while a capture may still be downloading (the process does not wait for
// its worker): files in progress are removed so the folder keeps complete files only, and
// the process ends at once, before any clean-up could pull something from under the worker.
[[noreturn]] void EndWhileWorkersRun(int status) {
  trawlbox::RemoveRegisteredTemporaryFiles();
  std::fflush(nullptr);
  ::_exit(status);
}

// The exit status of a copy that did not start because its browser profile is in use.
constexpr int kProfileInUseStatus = 2;
constexpr const char* kProfileInUseTitle = "Profile in use";

std::string ProfileInUseText(const std::string& folder) {
  return "The browser profile " + folder +
         " is in use by another running copy of Trawlbox. Use that copy's window, close it "
         "first, or start this copy with a profile of its own: --userdatafolder=FOLDER";
}

// One profile, one program: two copies on one profile would share its cookie store, local
// storage and cache, which the browser engine keeps for one process only (lost logins, a
// damaged cache). True when another copy holds the profile; otherwise `lock` holds it for
// this copy until the process ends, however it ends (a profile folder that cannot be locked
// at all is left to the window, which reports a folder it cannot use).
bool ProfileInUse(const std::string& dataFolder, std::optional<trawlbox::FolderLock>& lock) {
  using trawlbox::FolderLock;
  FolderLock::Refusal refusal{};
  std::string error;
  lock = FolderLock::Take(dataFolder, trawlbox::BrowserProfile::kLockFile, refusal, error);
  if (lock) return false;
  if (refusal == FolderLock::Refusal::InUse) return true;
  std::fprintf(stderr, "trawlbox: the browser profile is not locked: %s\n", error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace trawlbox;

  // The whole command line, the program path included, before GTK takes its own options.
  const std::vector<std::string> arguments(argv, argv + argc);
  StartupOptions options;
  if (argc > 1) options = ParseCommandLine(arguments);
  const CollectCommandLine collect = ParseCollectCommandLine(
      arguments, &ReadTextFile,
      [](const std::string& argument) { return IsStartupOption(argument); });
  if (collect.help) {
    std::fputs(ProgramUsage().c_str(), stdout);
    return 0;
  }
  // Only an unattended run can refuse its arguments; the window takes any command line.
  if (!collect.error.empty()) {
    std::fprintf(stderr, "trawlbox: %s\n\n%s", collect.error.c_str(), ProgramUsage().c_str());
    return 2;
  }
  for (const std::string& ignored : collect.ignored) {
    std::fprintf(stderr, "trawlbox: %s ignored: it needs --collect\n", ignored.c_str());
  }

  // The desktop's application id: the program name (GTK wants it before gtk_init) and the
  // whole X11 window class, which the desktop entry names as its StartupWMClass.
  g_set_prgname(options.appId.c_str());
  g_set_application_name(AppWindow::kApplicationTitle);
  gtk_init(&argc, &argv);
  gdk_set_program_class(options.appId.c_str());
  InterfaceLanguage::Install();

  AppWindowOptions first;
  first.creationMode = options.creationMode;
  first.viewOptions = options.viewOptions;
  first.initialUri = options.initialUri;
  first.userDataFolder = options.userDataFolder;
  first.isMainWindow = true;
  first.withToolbar = true;
  std::optional<FolderLock> profileLock;
  if (const std::string profile = first.Profile().data; ProfileInUse(profile, profileLock)) {
    const std::string text = ProfileInUseText(profile);
    if (collect.collect) {
      std::fprintf(stderr, "trawlbox: %s\n", PrintableText(text).c_str());
    } else {
      GtkMessageBox box;
      box.Show(Message{text, kProfileInUseTitle, MessageIcon::Error});
    }
    return kProfileInUseStatus;
  }
  int status = 0;
  if (collect.collect) {
    status = RunUnattended(*collect.collect, std::move(first));
  } else {
    AppWindow::Open(std::move(first));
    // Every main window lives on this thread; the loop ends when the last one is destroyed.
    gtk_main();
  }
  if (RunningCaptureWorkers() > 0) EndWhileWorkersRun(status);
  return status;
}
