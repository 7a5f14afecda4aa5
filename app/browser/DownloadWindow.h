#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

typedef struct _WebKitDownload WebKitDownload;

namespace trawlbox {

// The small window that shows the downloads a page started in one main window: one row per
// download with the file's name, a progress bar, the state ("正在下载", "下载完成",
// "已取消", "下载失败: <reason>") and a "取消" button that stops the download while it runs.
// The window stays above its main window without taking its input; closing it hides it and
// forgets the ended downloads.
//
// A download that fails or is cancelled leaves no file under its name: the engine writes to
// a file of its own beside it and moves it into place only when the download ended well.
// UI thread only.
class DownloadWindow {
 public:
  static constexpr const char* kTitle = "下载";
  static constexpr const char* kRunningText = "正在下载";
  static constexpr const char* kFinishedText = "下载完成";
  static constexpr const char* kCancelledText = "已取消";
  static constexpr const char* kFailedText = "下载失败";
  static constexpr const char* kCancelText = "取消";

  // The state of one row, as the window shows it.
  struct RowState {
    std::string file;    // the file's name
    std::string status;  // one of the texts above; a failure adds ": " and the reason
    double fraction = 0;
    bool ended = false;
  };

  explicit DownloadWindow(GtkWindow* owner);
  ~DownloadWindow();
  DownloadWindow(const DownloadWindow&) = delete;
  DownloadWindow& operator=(const DownloadWindow&) = delete;

  // Adds a row for a download whose destination is set and shows the window at the screen
  // point (x, y), its top-left corner.
  void Add(WebKitDownload* download, int x, int y);
  // Cancels every download still running (the main window is going).
  void CancelAll();

  GtkWindow* Window() const { return window_; }
  size_t RowCount() const { return rows_.size(); }
  RowState State(size_t row) const;
  // The "取消" button of a row.
  GtkWidget* CancelButton(size_t row) const;

 private:
  struct Row;
  void Forget(bool endedOnly);

  GtkWindow* owner_;
  GtkWindow* window_ = nullptr;
  GtkWidget* list_ = nullptr;
  std::vector<std::unique_ptr<Row>> rows_;
};

}  // namespace trawlbox
