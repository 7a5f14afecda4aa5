/*
 * Exercises the progress dialog on a real GTK main loop. The fixture shows an owner window, and
 * `Start` opens a dialog for it and drains the pending events, while `TearDown` ends any dialog a
 * test left live and destroys the owner. Worker threads report through a `GtkProgressSink` while
 * the main thread polls the loop with `IterateUntil`, and the values they check are read back on
 * the GTK thread. Closing goes through `gtk_window_close`, and a 10 ms timer finds the question
 * box and answers it, or closes the dialog from underneath it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <thread>

#include "app/capture/GtkProgressSink.h"
#include "app/capture/ProgressDialog.h"
#include "app/gtk/MainThreadCall.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

// Runs the main loop until `finished` holds. A worker thread that sets the flag wakes no
// main loop, so the loop must not block waiting for an event: it polls, with an upper bound.
void IterateUntil(const std::function<bool()>& finished) {
  // `RunUntil` returns false on timeout, and this records a failure without stopping the test, so
  // the callers' later checks still run.
  if (!windowtest::RunUntil(finished, std::chrono::seconds(30)))
    ADD_FAILURE() << "the awaited condition did not hold within 30 s";
}

// Non-blocking iterations handle only what is already queued and then return, so this never waits
// for an event a worker has yet to cause.
void IterateUntilIdle() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// The shown question box ("操作确认"), or null.
GtkMessageDialog* FindQuestion() {
  // The list is new but does not reference its windows, so only the list is freed. If several
  // visible boxes carry the title, the last one listed is returned.
  GList* windows = gtk_window_list_toplevels();
  GtkMessageDialog* found = nullptr;
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget) &&
        g_strcmp0(gtk_window_get_title(GTK_WINDOW(widget)), "操作确认") == 0) {
      found = GTK_MESSAGE_DIALOG(widget);
    }
  }
  g_list_free(windows);
  return found;
}

// `g_object_get` hands over a copy that the caller must free. A null text becomes an empty string.
std::string TextOf(GtkMessageDialog* dialog) {
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, nullptr);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

class ProgressDialogTest : public testing::Test {
 protected:
  // The owner is shown so that the dialog can be transient for it and make it insensitive.
  void SetUp() override {
    owner_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(owner_);
  }
  void TearDown() override {
    // Ending a dialog a test left open keeps `Live()` null for the next test. `owner_` is null
    // when the test destroyed it itself.
    if (ProgressDialog::Live()) ProgressDialog::Live()->End();
    if (owner_) gtk_widget_destroy(owner_);
    IterateUntilIdle();
  }

  // The pending events are drained so that the dialog is shown and filled before the test inspects
  // it.
  ProgressDialog* Start(int total) {
    ProgressDialog* dialog =
        ProgressDialog::Start(GTK_WINDOW(owner_), "下载进度", "0%", stop_, total);
    IterateUntilIdle();
    return dialog;
  }

  // Asks the dialog to close as the close box does, answering the question with `answer`;
  // returns the question's text.
  std::string CloseAnswering(ProgressDialog* dialog, GtkResponseType answer) {
    std::string question;
    bool answered = false;
    // Returns true while no question box is shown, which keeps the timer firing, and false once it
    // has answered, which removes the timer.
    auto respond = [&] {
      if (GtkMessageDialog* box = FindQuestion()) {
        question = TextOf(box);
        gtk_dialog_response(GTK_DIALOG(box), answer);
        answered = true;
      }
      return !answered;
    };
    // The box is looked for from a timer that the loop fires while the close is handled, rather
    // than before the close, when no box exists yet. The timer holds the address of the local
    // `respond`.
    guint timer = g_timeout_add(
        10,
        [](gpointer data) -> gboolean {
          return (*static_cast<decltype(respond)*>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        &respond);
    gtk_window_close(dialog->window());  // delete-event, as from the close box
    IterateUntil([&] { return answered; });
    // After a timeout the timer would still call `respond` once this frame is gone, so it is
    // removed. After an answer, it has already removed itself.
    if (!answered) g_source_remove(timer);
    IterateUntilIdle();
    return question;
  }

  GtkWidget* owner_ = nullptr;
  // A shared flag that the dialog sets when the user agrees to stop. Tests read it to tell a
  // user's stop from a worker's close.
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
};

struct ReportCase {
  const char* name;
  int total;
  // For total 3 the texts are "33%", "67%" and "100%": 2/3 is 66.7 %, shown as 67.
  std::vector<std::string> texts;  // after reports 1, 2, ... total
};

// Test names and failure reports show the case by its name.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ProgressDialogReportTest : public ProgressDialogTest,
                                 public testing::WithParamInterface<ReportCase> {};

// Reports come from a worker thread; each must have taken effect when it returns.
TEST_P(ProgressDialogReportTest, ShowsThePercentageOfEachReport) {
  const ReportCase& c = GetParam();
  ProgressDialog* dialog = Start(c.total);
  EXPECT_EQ(dialog->Text(), "0%");
  EXPECT_EQ(gtk_window_get_title(dialog->window()), std::string("下载进度"));

  std::vector<std::string> texts;
  std::vector<double> fractions;
  std::atomic<bool> workerDone{false};
  GtkProgressSink sink(dialog);
  // Each report is followed by a read of the dialog on the GTK thread, so the values checked are
  // those the report left.
  std::thread worker([&] {
    for (int done = 1; done <= c.total; ++done) {
      sink.ReportProgress(done, c.total);
      RunOnGtkThreadAndWait([&] {
        texts.push_back(ProgressDialog::Live()->Text());
        fractions.push_back(ProgressDialog::Live()->Fraction());
      });
    }
    workerDone = true;
  });
  // The main thread keeps turning the loop instead of joining at once, because both the sink's
  // reports and the read-back run on that loop, and the worker waits for them.
  IterateUntil([&] { return workerDone.load(); });
  worker.join();

  EXPECT_EQ(texts, c.texts);
  ASSERT_EQ(fractions.size(), static_cast<std::size_t>(c.total));
  // Expects the fraction after report n to be n/total, for example 1/3, 2/3 and 1.
  for (int i = 0; i < c.total; ++i) EXPECT_DOUBLE_EQ(fractions[i], (i + 1.0) / c.total);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressDialogReportTest,
                         testing::Values(ReportCase{"TotalTwo", 2, {"50%", "100%"}},
                                         ReportCase{"TotalThree", 3, {"33%", "67%", "100%"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressDialogTest, OwnerTakesNoInputWhileItIsShown) {
  ProgressDialog* dialog = Start(2);
  EXPECT_EQ(gtk_window_get_transient_for(dialog->window()), GTK_WINDOW(owner_));
  // While the dialog is shown its owner takes no input. `End` gives it back.
  EXPECT_FALSE(gtk_widget_is_sensitive(owner_));
  dialog->End();
  IterateUntilIdle();
  EXPECT_TRUE(gtk_widget_is_sensitive(owner_));
}

TEST_F(ProgressDialogTest, ClosingTheOwnerStopsTheCaptureAndEndsTheDialog) {
  Start(3);
  gtk_widget_destroy(owner_);
  // Nulled so that `TearDown` does not destroy the window again.
  owner_ = nullptr;
  IterateUntilIdle();
  EXPECT_TRUE(stop_->load());
  EXPECT_EQ(ProgressDialog::Live(), nullptr);
  EXPECT_FALSE(IsProgressDialogShown());
  // A report with no live dialog must leave no trace. The test passes if nothing fails here.
  ReportProgress(1, 3);  // a late report from the worker goes nowhere
}

TEST_F(ProgressDialogTest, AnsweringNoKeepsItOpen) {
  ProgressDialog* dialog = Start(3);
  EXPECT_EQ(CloseAnswering(dialog, GTK_RESPONSE_NO), "是否停止下载？");
  EXPECT_EQ(ProgressDialog::Live(), dialog);
  EXPECT_FALSE(stop_->load());
}

TEST_F(ProgressDialogTest, AnsweringYesSetsTheStopFlagAndEndsIt) {
  ProgressDialog* dialog = Start(3);
  EXPECT_EQ(CloseAnswering(dialog, GTK_RESPONSE_YES), "是否停止下载？");
  EXPECT_EQ(ProgressDialog::Live(), nullptr);
  EXPECT_TRUE(stop_->load());
  ReportProgress(1, 3);  // a late report of the worker reaches nobody
  CloseProgressDialog();
}

TEST_F(ProgressDialogTest, EnterAndEscapeDoNothing) {
  ProgressDialog* dialog = Start(3);
  GtkWidget* window = GTK_WIDGET(dialog->window());
  IterateUntil([&] { return gtk_widget_get_mapped(window); });
  for (guint key : {GDK_KEY_Return, GDK_KEY_KP_Enter, GDK_KEY_Escape}) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // `gdk_event_free` drops one reference of the window, so one is taken here. The window exists
    // only once the dialog is mapped, which is awaited above.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->key.keyval = key;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(
        event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
    IterateUntilIdle();
  }
  EXPECT_EQ(ProgressDialog::Live(), dialog);
  EXPECT_EQ(FindQuestion(), nullptr);
  EXPECT_FALSE(stop_->load());
}

TEST_F(ProgressDialogTest, WorkerClosesItFromItsThread) {
  GtkProgressSink sink(Start(2));
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    sink.ReportProgress(2, 2);
    sink.CloseProgressDialog();
    workerDone = true;
  });
  IterateUntil([&] { return workerDone.load(); });
  worker.join();
  EXPECT_EQ(ProgressDialog::Live(), nullptr);
  EXPECT_FALSE(stop_->load());
}

// Two windows capture side by side: each worker reports into and closes only its own dialog,
// and the other capture can still be stopped.
TEST_F(ProgressDialogTest, TwoWindowsEachKeepTheirOwnDialog) {
  GtkWidget* secondOwner = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(secondOwner);
  ProgressDialog* first = Start(2);
  GtkProgressSink firstSink(first);
  auto secondStop = std::make_shared<std::atomic<bool>>(false);
  ProgressDialog* second =
      ProgressDialog::Start(GTK_WINDOW(secondOwner), "下载进度", "0%", secondStop, 4);
  GtkProgressSink secondSink(second);
  // The flag outlives the dialog, so it can be read after the second dialog has ended.
  const std::shared_ptr<const bool> secondAlive = second->AliveFlag();
  IterateUntilIdle();

  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    firstSink.ReportProgress(1, 2);
    firstSink.ReportProgress(2, 2);
    firstSink.CloseProgressDialog();
    workerDone = true;
  });
  IterateUntil([&] { return workerDone.load(); });
  worker.join();
  IterateUntilIdle();

  // An assert, because the lines below use `second` and would touch a dialog that is gone.
  ASSERT_TRUE(*secondAlive) << "the first capture's end closed the second window's dialog";
  EXPECT_EQ(second->Text(), "0%");
  EXPECT_TRUE(gtk_widget_get_sensitive(owner_)) << "the first window takes input again";
  EXPECT_FALSE(gtk_widget_get_sensitive(secondOwner));

  EXPECT_EQ(CloseAnswering(second, GTK_RESPONSE_YES), "是否停止下载？");
  EXPECT_FALSE(*secondAlive);
  EXPECT_TRUE(secondStop->load());
  EXPECT_FALSE(stop_->load());
  EXPECT_TRUE(gtk_widget_get_sensitive(secondOwner));
  // `TearDown` destroys only `owner_`, so the second owner is destroyed here.
  gtk_widget_destroy(secondOwner);
}

TEST_F(ProgressDialogTest, WorkerFinishingWhileTheQuestionIsShownClosesBoth) {
  ProgressDialog* dialog = Start(2);
  bool closedByWorker = false;
  // Keeps polling until the question is shown, then closes the dialog the way a worker's final
  // report would, and stops.
  auto finishWhileAsking = [&] {
    if (!FindQuestion()) return true;
    CloseProgressDialog();  // the worker's final close arrives while the user hesitates
    closedByWorker = true;
    return false;
  };
  g_timeout_add(
      10,
      [](gpointer data) -> gboolean {
        return (*static_cast<decltype(finishWhileAsking)*>(data))() ? G_SOURCE_CONTINUE
                                                                    : G_SOURCE_REMOVE;
      },
      &finishWhileAsking);
  gtk_window_close(dialog->window());
  IterateUntil([&] { return closedByWorker; });
  IterateUntilIdle();
  EXPECT_EQ(ProgressDialog::Live(), nullptr);
  EXPECT_EQ(FindQuestion(), nullptr);
  // A close by the worker is no stop by the user, so the flag stays unset.
  EXPECT_FALSE(stop_->load());
}

}  // namespace
}  // namespace trawlbox
