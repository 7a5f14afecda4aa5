/*
 * Tests the GTK message box at two levels. LogLine turns a message into a one-line record,
 * "MESSAGE [title] text", with line breaks written out as backslash escapes and control characters
 * replaced by U+FFFD. Show opens a modal GTK message dialog, writes that record to standard error
 * and maps the GTK response to an answer. A DialogAnswerer plays the user by answering dialogs as
 * they appear, and CapturedStderr points file descriptor 2 at a temporary file so the record can
 * be read back. The last test calls Show from a worker thread.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

#include "app/dialogs/GtkMessageBox.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

using windowtest::DialogAnswerer;
using windowtest::MessageDialogText;
using windowtest::RunUntil;
using windowtest::TempFolder;

// Sends standard error to a file while it lives, to read what the program wrote there.
class CapturedStderr {
 public:
  // folder_ is declared before path_, so it exists when the path is built. Flushing first keeps
  // earlier buffered output on the real stderr. After dup2, closing the FILE leaves descriptor 2
  // open on the file.
  CapturedStderr() : path_(folder_.Path() + "/stderr") {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    FILE* file = std::fopen(path_.c_str(), "w");
    dup2(fileno(file), STDERR_FILENO);
    std::fclose(file);
  }
  ~CapturedStderr() { Restore(); }
  // Restoring first flushes everything to the file before it is read. Later writes go back to the
  // real stderr.
  std::string Text() {
    Restore();
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  void Restore() {
    // Setting saved_ to -1 makes a second call, from the destructor after Text, do nothing.
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  TempFolder folder_;
  std::string path_;
  int saved_ = -1;
};

struct LogCase {
  const char* name;
  Message message;
  const char* line;
};

// Test names and failure reports show the case by its name.
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class GtkMessageBoxLogLine : public testing::TestWithParam<LogCase> {};

TEST_P(GtkMessageBoxLogLine, IsOneLine) {
  EXPECT_EQ(GtkMessageBox::LogLine(GetParam().message), GetParam().line);
}

// ESC and DEL become U+FFFD, while the rest of the escape sequence stays as plain text. "\r\n" is
// written as the four characters \r\n.
INSTANTIATE_TEST_SUITE_P(
    Cases, GtkMessageBoxLogLine,
    testing::Values(LogCase{"Plain",
                            {"请先选择保存位置", "提示", MessageIcon::Warning},
                            "MESSAGE [提示] 请先选择保存位置"},
                    LogCase{"LineFeedsBecomeBackslashN",
                            {"第一行\n第二行\r\n", "提示", MessageIcon::Error},
                            "MESSAGE [提示] 第一行\\n第二行\\r\\n"},
                    LogCase{"EscapeSequencesOfPageTextReplaced",
                            {"\x1b[31m杯子\x7f 文件夹创建失败！", "提示", MessageIcon::Error},
                            "MESSAGE [提示] \uFFFD[31m杯子\uFFFD 文件夹创建失败！"},
                    LogCase{"EmptyTitle", {"text", "", MessageIcon::None}, "MESSAGE [] text"},
                    LogCase{"EmojiStayWhole",
                            {"已采集 😀", "Trawlbox", MessageIcon::Information},
                            "MESSAGE [Trawlbox] 已采集 😀"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Seen {
  std::string title;
  std::string text;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  GtkWindow* parent = nullptr;
  bool modal = false;
  // The number of message dialogs answered, so a test can tell that one Show made exactly one
  // dialog.
  int count = 0;
};

// Answers the first message box with `response`, remembering what it showed.
std::unique_ptr<DialogAnswerer> AnswerWith(int response, Seen& seen) {
  // The Seen is captured by reference and must outlive the answerer. Returning 0 leaves a dialog
  // unanswered, as the thread test relies on while it counts ticks.
  return std::make_unique<DialogAnswerer>([&seen, response](GtkWidget* dialog) -> int {
    if (!GTK_IS_MESSAGE_DIALOG(dialog)) return 0;
    // The GNU ?: extension turns a null title into an empty string.
    seen.title = gtk_window_get_title(GTK_WINDOW(dialog)) ?: "";
    seen.text = MessageDialogText(dialog);
    g_object_get(dialog, "message-type", &seen.type, nullptr);
    seen.parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    seen.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
    ++seen.count;
    return response;
  });
}

struct AnswerCase {
  const char* name;
  MessageButtons buttons;
  MessageIcon icon;
  int response;
  MessageAnswer expected;
  GtkMessageType type;
};

// Test names and failure reports show the case by its name.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class GtkMessageBoxAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(GtkMessageBoxAnswers, ShowsTheBoxWritesTheLineAndReturnsTheButton) {
  const AnswerCase& c = GetParam();
  Seen seen;
  // The answerer is set up before Show so it can answer the modal dialog.
  auto answerer = AnswerWith(c.response, seen);
  CapturedStderr err;
  GtkMessageBox box;
  const MessageAnswer answer =
      box.Show(Message{"是否停止下载？\n第二行", "操作确认", c.icon, c.buttons});
  EXPECT_EQ(answer, c.expected);
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.title, "操作确认");
  EXPECT_EQ(seen.text, "是否停止下载？\n第二行");
  EXPECT_EQ(seen.type, c.type);
  EXPECT_TRUE(seen.modal);
  EXPECT_EQ(seen.parent, nullptr) << "a box without owner has no transient parent";
  // The record has the message's line feed escaped and ends in a real newline. Text() also ends
  // the capture.
  EXPECT_NE(err.Text().find("MESSAGE [操作确认] 是否停止下载？\\n第二行\n"), std::string::npos);
}

// Closing the window with no choice maps to No for a Yes/No box and to Ok for an Ok box. No icon
// gives GTK_MESSAGE_OTHER.
INSTANTIATE_TEST_SUITE_P(
    Cases, GtkMessageBoxAnswers,
    testing::Values(AnswerCase{"OkBox", MessageButtons::Ok, MessageIcon::Information,
                               GTK_RESPONSE_OK, MessageAnswer::Ok, GTK_MESSAGE_INFO},
                    AnswerCase{"Yes", MessageButtons::YesNo, MessageIcon::Question,
                               GTK_RESPONSE_YES, MessageAnswer::Yes, GTK_MESSAGE_QUESTION},
                    AnswerCase{"No", MessageButtons::YesNo, MessageIcon::Warning, GTK_RESPONSE_NO,
                               MessageAnswer::No, GTK_MESSAGE_WARNING},
                    AnswerCase{"ClosedWithoutChoiceIsNo", MessageButtons::YesNo, MessageIcon::Error,
                               GTK_RESPONSE_DELETE_EVENT, MessageAnswer::No, GTK_MESSAGE_ERROR},
                    AnswerCase{"NoIcon", MessageButtons::Ok, MessageIcon::None,
                               GTK_RESPONSE_DELETE_EVENT, MessageAnswer::Ok, GTK_MESSAGE_OTHER}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GtkMessageBox, AnOwnedBoxIsTransientForItsWindow) {
  GtkWidget* owner = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(owner);
  Seen seen;
  auto answerer = AnswerWith(GTK_RESPONSE_OK, seen);
  GtkMessageBox box(GTK_WINDOW(owner));
  box.Show(Message{"x", "y"});
  EXPECT_EQ(seen.parent, GTK_WINDOW(owner));
  // After the owner is destroyed, the same box is shown again.
  gtk_widget_destroy(owner);
  // The box forgets a destroyed owner and shows without one.
  box.Show(Message{"x", "y"});
  EXPECT_EQ(seen.parent, nullptr);
  EXPECT_EQ(seen.count, 2);
}

TEST(GtkMessageBox, FromAnotherThreadTheBoxRunsOnTheUiThreadAndTheCallerWaitsForTheUser) {
  // Written by the worker and polled by the main thread, so it is atomic. answer is read only
  // after join.
  std::atomic<bool> returned{false};
  MessageAnswer answer = MessageAnswer::Ok;
  std::thread worker([&] {
    GtkMessageBox box;
    answer = box.Show(
        Message{"是否停止下载？", "操作确认", MessageIcon::Question, MessageButtons::YesNo});
    returned = true;
  });
  // The box runs in a modal loop on this thread; the answerer plays the user, a few ticks
  // after the box appeared, and notes whether the worker was still waiting then.
  int ticksShown = 0;
  bool workerWaitedForTheUser = false;
  // Runs on this thread inside the dialog's modal loop. For nine ticks it leaves the box open,
  // then records whether the worker was still blocked in Show and answers Yes.
  DialogAnswerer user([&](GtkWidget* dialog) -> int {
    if (!GTK_IS_MESSAGE_DIALOG(dialog) ||
        g_strcmp0(gtk_window_get_title(GTK_WINDOW(dialog)), "操作确认") != 0) {
      return 0;
    }
    if (++ticksShown < 10) return 0;
    workerWaitedForTheUser = !returned.load();
    return GTK_RESPONSE_YES;
  });
  // RunUntil keeps this thread's main loop going, so the box marshalled from the worker can appear
  // and be answered.
  ASSERT_TRUE(RunUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_TRUE(workerWaitedForTheUser);
  EXPECT_EQ(answer, MessageAnswer::Yes);
}

}  // namespace
}  // namespace trawlbox
