// Downloads started by a page, with the real WebKitGTK view and a loopback site: the save
// dialog decides where the file goes, the download window shows it, and a cancelled download
// (in the save dialog or while it runs) leaves no file.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/browser/DownloadWindow.h"
#include "app/browser/PageDownloads.h"
#include "app/browser/ViewComponent.h"
#include "app/frame/AppWindow.h"
#include "tests/gui/HeldWindow.h"
#include "tests/gui/LoopbackSite.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

using testing::LoopbackSite;
using windowtest::CloseHeldWindow;
using windowtest::DialogAnswerer;
using windowtest::MainWindowOptions;
using windowtest::OpenHeldWindow;
using windowtest::RunFor;
using windowtest::RunUntil;
using windowtest::TempFolder;

constexpr auto kTimeout = std::chrono::seconds(30);

// Bytes no viewer shows, NUL and high bytes included.
const std::string kBinary("PK\x03\x04\x00\x01\x02\xff\xfe trawlbox\n", 19);

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// What the save dialog offered and how the test answered it.
struct SaveAnswer {
  bool accept = true;
  std::string folder;  // where the test puts the file
  std::string name;    // the name the test types; empty keeps the offered one
  int asked = 0;
  std::string offeredName;
  std::string offeredFolder;
};

// A server on 127.0.0.1 whose every answer announces a megabyte of octets, sends the first
// 8 KiB (more than the engine reads to guess a type) and then nothing more until the server
// goes: a download that is running until it is cancelled.
class StalledDownloadServer {
 public:
  StalledDownloadServer() : service_(g_socket_service_new()) {
    port_ = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service_), nullptr, nullptr);
    g_signal_connect(
        service_, "incoming",
        G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*,
                       gpointer self) -> gboolean {
          auto* server = static_cast<StalledDownloadServer*>(self);
          server->connections_.push_back(G_SOCKET_CONNECTION(g_object_ref(connection)));
          const std::string head =
              "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
              "Content-Length: 1048576\r\nCache-Control: no-store\r\n\r\n" +
              std::string(8192, 'x');
          GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
          g_output_stream_write_all(out, head.data(), head.size(), nullptr, nullptr, nullptr);
          g_output_stream_flush(out, nullptr, nullptr);
          return TRUE;
        }),
        this);
    g_socket_service_start(service_);
  }
  ~StalledDownloadServer() {
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    for (GSocketConnection* connection : connections_) {
      g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
      g_object_unref(connection);
    }
    g_object_unref(service_);
  }
  std::string Address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  GSocketService* service_;
  guint16 port_ = 0;
  std::vector<GSocketConnection*> connections_;
};

class PageDownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Serve("/page", {"text/html", "<!DOCTYPE html><title>page</title><p>page</p>"});
    site_.Serve("/report", {"text/plain",
                            "report text",
                            200,
                            {{"Content-Disposition", "attachment; filename=\"report.txt\""}}});
    site_.Serve("/archive.bin", {"application/octet-stream", kBinary});
    std::filesystem::create_directory(Target());

    AppWindowOptions options = MainWindowOptions(folder_, site_.Address("/page"));
    if (refuse_) {
      options.onPageDownloadRefused = [this](const std::string& address) {
        refused_.push_back(address);
      };
    }
    window_ = OpenHeldWindow(std::move(options));
    ASSERT_TRUE(RunUntil(
        [&] {
          WebKitWebView* view = window_->BrowserView();
          return view && site_.Requests("/page") > 0 && !webkit_web_view_is_loading(view);
        },
        kTimeout));
    WebKitWebContext* context = webkit_web_view_get_context(window_->BrowserView());
    startedHandler_ = g_signal_connect(
        context, "download-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer self) {
          auto* test = static_cast<PageDownloadsTest*>(self);
          test->downloads_.push_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
          g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer self) {
                             ++static_cast<PageDownloadsTest*>(self)->ended_;
                           }),
                           self);
        }),
        this);
  }
  void TearDown() override {
    g_signal_handler_disconnect(webkit_web_view_get_context(window_->BrowserView()),
                                startedHandler_);
    for (WebKitDownload* d : downloads_) {
      g_signal_handlers_disconnect_by_data(d, this);
      g_object_unref(d);
    }
    CloseHeldWindow(window_);
  }

  std::string Target() const { return folder_.Path() + "/target"; }

  // Opens an address of the site in the view with the save dialog answered as `answer` says.
  void Download(const std::string& address, SaveAnswer& answer) {
    answerer_ = std::make_unique<DialogAnswerer>([&answer](GtkWidget* dialog) -> int {
      if (!GTK_IS_FILE_CHOOSER_DIALOG(dialog)) return 0;
      GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
      if (!g_object_get_data(G_OBJECT(dialog), "seen")) {
        // First sight: what the dialog offers, then the test's answer typed in.
        // The chooser names its folder once it has loaded it.
        gchar* folder = gtk_file_chooser_get_current_folder(chooser);
        if (folder == nullptr) return 0;
        answer.offeredFolder = folder;
        g_free(folder);
        g_object_set_data(G_OBJECT(dialog), "seen", dialog);
        ++answer.asked;
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        answer.offeredName = name ?: "";
        g_free(name);
        if (!answer.accept) return GTK_RESPONSE_CANCEL;
        gtk_file_chooser_set_current_folder(chooser, answer.folder.c_str());
        if (!answer.name.empty()) gtk_file_chooser_set_current_name(chooser, answer.name.c_str());
        return 0;
      }
      // The folder is taken once the chooser has moved there.
      gchar* chosen = gtk_file_chooser_get_filename(chooser);
      const std::string file = chosen ?: "";
      g_free(chosen);
      const std::string expected =
          answer.folder + "/" + (answer.name.empty() ? answer.offeredName : answer.name);
      return file == expected ? GTK_RESPONSE_ACCEPT : 0;
    });
    webkit_web_view_load_uri(window_->BrowserView(), address.c_str());
  }

  TempFolder folder_;
  LoopbackSite site_;
  bool refuse_ = false;               // the window refuses downloads, as in unattended runs
  std::vector<std::string> refused_;  // the addresses it refused
  AppWindow* window_ = nullptr;
  std::unique_ptr<DialogAnswerer> answerer_;
  std::vector<WebKitDownload*> downloads_;
  int ended_ = 0;
  unsigned long startedHandler_ = 0;
};

struct SavedCase {
  const char* name;
  const char* path;
  const char* offeredName;
  std::string bytes;
};

void PrintTo(const SavedCase& c, std::ostream* os) { *os << c.name; }

class PageDownloadsSaved : public PageDownloadsTest,
                           public ::testing::WithParamInterface<SavedCase> {};

TEST_P(PageDownloadsSaved, WritesTheServedBytesWhereTheUserChose) {
  const SavedCase& c = GetParam();
  SaveAnswer answer;
  answer.folder = Target();
  Download(site_.Address(c.path), answer);
  ASSERT_TRUE(RunUntil([&] { return ended_ == 1; }, kTimeout));

  EXPECT_EQ(answer.asked, 1);
  EXPECT_EQ(answer.offeredName, c.offeredName);
  EXPECT_EQ(answer.offeredFolder, PageDownloads::DownloadFolder());
  EXPECT_EQ(FilesIn(Target()), std::vector<std::string>{c.offeredName});
  EXPECT_EQ(ReadFile(Target() + "/" + c.offeredName), c.bytes);

  DownloadWindow* shown = window_->Downloads();
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->RowCount(), 1u);
  const DownloadWindow::RowState state = shown->State(0);
  EXPECT_EQ(state.file, c.offeredName);
  EXPECT_EQ(state.status, DownloadWindow::kFinishedText);
  EXPECT_DOUBLE_EQ(state.fraction, 1.0);
  EXPECT_FALSE(gtk_widget_get_sensitive(shown->CancelButton(0)));
  EXPECT_EQ(gtk_window_get_transient_for(shown->Window()), window_->Window());

  // The window sits 50 pixels right of and 130 below the view's top-left corner.
  int viewX = 0;
  int viewY = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window_->BrowserView())), &viewX, &viewY);
  GtkAllocation view;
  gtk_widget_get_allocation(GTK_WIDGET(window_->BrowserView()), &view);
  if (!gtk_widget_get_has_window(GTK_WIDGET(window_->BrowserView()))) {
    viewX += view.x;
    viewY += view.y;
  }
  int x = 0;
  int y = 0;
  ASSERT_TRUE(RunUntil([&] {
    gtk_window_get_position(shown->Window(), &x, &y);
    return x == viewX + ViewComponent::kDownloadMarginX &&
           y == viewY + ViewComponent::kDownloadMarginY;
  }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageDownloadsSaved,
    ::testing::Values(SavedCase{"Attachment", "/report", "report.txt", "report text"},
                      SavedCase{"OctetStream", "/archive.bin", "archive.bin", kBinary}),
    [](const ::testing::TestParamInfo<SavedCase>& info) { return std::string(info.param.name); });

TEST_F(PageDownloadsTest, CancelledSaveDialogWritesNothing) {
  SaveAnswer answer;
  answer.accept = false;
  answer.folder = Target();
  Download(site_.Address("/archive.bin"), answer);
  ASSERT_TRUE(RunUntil([&] { return ended_ == 1; }, kTimeout));
  EXPECT_EQ(answer.asked, 1);
  EXPECT_TRUE(FilesIn(Target()).empty());
  EXPECT_EQ(window_->Downloads(), nullptr);
}

TEST_F(PageDownloadsTest, CancelledRunningDownloadLeavesNoFileUnderItsName) {
  SaveAnswer answer;
  answer.folder = Target();
  StalledDownloadServer stalled;
  Download(stalled.Address("/endless.bin"), answer);
  ASSERT_TRUE(RunUntil(
      [&] {
        return window_->Downloads() && window_->Downloads()->RowCount() == 1 &&
               !downloads_.empty() && webkit_download_get_received_data_length(downloads_[0]) > 0;
      },
      kTimeout));
  EXPECT_EQ(window_->Downloads()->State(0).status, DownloadWindow::kRunningText);
  gtk_button_clicked(GTK_BUTTON(window_->Downloads()->CancelButton(0)));
  ASSERT_TRUE(RunUntil([&] { return ended_ == 1; }, kTimeout));
  EXPECT_EQ(window_->Downloads()->State(0).status, DownloadWindow::kCancelledText);
  EXPECT_FALSE(std::filesystem::exists(Target() + "/endless.bin"));
  // The engine removes its partial file once it has reported the end: the folder empties.
  std::vector<std::string> left;
  EXPECT_TRUE(RunUntil(
      [&] {
        left = FilesIn(Target());
        return left.empty();
      },
      kTimeout))
      << left.front();
}

// An unattended run's window: nobody would answer a save dialog, so none opens; the download
// is cancelled, its address reported, and nothing is written.
class PageDownloadsRefused : public PageDownloadsTest {
 protected:
  PageDownloadsRefused() { refuse_ = true; }
};

TEST_F(PageDownloadsRefused, NoDialogOpensAndNothingIsWritten) {
  SaveAnswer answer;
  answer.folder = Target();
  Download(site_.Address("/archive.bin"), answer);
  ASSERT_TRUE(RunUntil([&] { return !refused_.empty(); }, kTimeout));
  RunFor(std::chrono::milliseconds(300));  // a dialog would have opened by now
  EXPECT_EQ(refused_, std::vector<std::string>{site_.Address("/archive.bin")});
  EXPECT_EQ(answer.asked, 0);
  EXPECT_TRUE(FilesIn(Target()).empty());
  EXPECT_EQ(window_->Downloads(), nullptr);
}

}  // namespace
}  // namespace trawlbox
