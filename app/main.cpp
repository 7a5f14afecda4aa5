// Trawlbox: start-up. Reads the command line, gives the process its application identity,
// opens the first main window and runs the GTK main loop until the last main window is gone.
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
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
#include "base/RealTimeScheduling.h"
#include "base/TemporaryFiles.h"
#include "base/TextUnits.h"
#include "capture/collect/CollectOptions.h"

namespace {

// A list file's text; "-" reads standard input to its end.
std::optional<std::string> ReadTextFile(const std::string& path) {
  if (path == "-") {
    std::ostringstream text;
    text << std::cin.rdbuf();
    if (std::cin.bad()) return std::nullopt;
    return text.str();
  }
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

// Whether a session bus is there to hand a start over on: one named by the environment, or
// the user's bus in the runtime folder (where the desktop starts it).
bool HasSessionBus() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat bus {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode);
}

// The name a copy with a window owns on the session bus while it runs on a profile: the
// application id and the profile (FNV-1a of its folder), so copies on other profiles are
// told apart.
std::string ProfileBusName(const std::string& appId, const std::string& profile) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : profile) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return appId + ".Profile.p" + hex;
}

GApplication* NewProfileApplication(const std::string& appId, const std::string& profile) {
  const std::string name = ProfileBusName(appId, profile);
  if (!g_application_id_is_valid(name.c_str())) return nullptr;
  return g_application_new(name.c_str(), G_APPLICATION_DEFAULT_FLAGS);
}

// A second start with a window on a profile in use: the running copy is asked to open a new
// window. True when it was asked (this copy then ends); false when no copy answers on the
// session bus or there is none.
bool HandOverToRunningCopy(const std::string& appId, const std::string& profile) {
  if (!HasSessionBus()) return false;
  GApplication* app = NewProfileApplication(appId, profile);
  if (app == nullptr) return false;
  GError* error = nullptr;
  bool handedOver = false;
  if (g_application_register(app, nullptr, &error) && g_application_get_is_remote(app)) {
    g_application_activate(app);
    if (GDBusConnection* bus = g_application_get_dbus_connection(app)) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    handedOver = true;
  }
  g_clear_error(&error);
  g_object_unref(app);
  return handedOver;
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
    return kExitDone;
  }
  if (collect.version) {
    std::printf("trawlbox %s\n", TRAWLBOX_VERSION);
    return kExitDone;
  }
  // Only an unattended run can refuse its arguments; the window takes any command line.
  if (!collect.error.empty()) {
    std::fprintf(stderr, "trawlbox: %s (see trawlbox --help)\n",
                 PrintableText(collect.error).c_str());
    return kExitUnusable;
  }
  for (const std::string& ignored : collect.ignored) {
    std::fprintf(stderr, "trawlbox: %s ignored: it needs --collect\n", ignored.c_str());
  }

  if (collect.collect) {
    // A run keeps the browser engine's threads off real-time scheduling (see the function):
    // with several views on a busy machine, a real-time thread spinning on a lock that an
    // ordinary thread holds stalled the run for seconds. Before any other thread starts.
    KeepOffRealTimeScheduling();
    StartRunOutput(*collect.collect);
  }

  // The desktop's application id: the program name (GTK wants it before gtk_init) and the
  // whole X11 window class, which the desktop entry names as its StartupWMClass.
  g_set_prgname(options.appId.c_str());
  g_set_application_name(AppWindow::kApplicationTitle);
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = g_getenv("DISPLAY");
    std::fprintf(stderr,
                 "trawlbox: no display to open a window on (DISPLAY is %s); without a screen, "
                 "run it under a virtual display: xvfb-run -a %s\n",
                 display != nullptr && *display != '\0' ? display : "not set",
                 collect.collect ? "trawlbox --collect=..." : "trawlbox");
    return kExitNoDisplay;
  }
  gdk_set_program_class(options.appId.c_str());
  InterfaceLanguage::Install();

  AppWindowOptions first;
  first.creationMode = options.creationMode;
  first.initialUri = options.initialUri;
  first.userDataFolder = options.userDataFolder;
  first.isMainWindow = true;
  first.withToolbar = true;
  std::optional<FolderLock> profileLock;
  const std::string profile = first.Profile().data;
  if (ProfileInUse(profile, profileLock)) {
    // A window's start goes to the copy that runs on the profile, as desktop programs do.
    if (!collect.collect && HandOverToRunningCopy(options.appId, profile)) return 0;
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
    // Later starts with a window on this profile are handed over here: each opens a window.
    AppWindowOptions another = first;
    another.isMainWindow = false;
    another.initialUri.clear();
    GApplication* app = HasSessionBus() ? NewProfileApplication(options.appId, profile) : nullptr;
    if (app != nullptr) {
      g_signal_connect(app, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                         AppWindow::Open(*static_cast<AppWindowOptions*>(data));
                       }),
                       &another);
      GError* error = nullptr;
      if (!g_application_register(app, nullptr, &error)) {
        std::fprintf(stderr, "trawlbox: later starts cannot be handed over: %s\n",
                     error != nullptr ? error->message : "no session bus");
      }
      g_clear_error(&error);
    }
    AppWindow::Open(std::move(first));
    // Every main window lives on this thread; the loop ends when the last one is destroyed.
    gtk_main();
    if (app != nullptr) g_object_unref(app);
  }
  if (RunningCaptureWorkers() > 0) EndWhileWorkersRun(status);
  return status;
}
