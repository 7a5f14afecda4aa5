// The input prompt: what it shows, where the focus is, and how each way of answering ends it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/dialogs/InputDialog.h"
#include "tests/gui/InputDialogDriver.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

using windowtest::Answer;
using windowtest::FieldText;
using windowtest::FieldView;
using windowtest::FindControl;
using windowtest::InputAnswer;
using windowtest::InputDialogDriver;
using windowtest::SendKey;
using windowtest::SetFieldText;

// Show gets this title and the drivers find the dialog by it, so Ask and every driver here must
// use this same constant.
constexpr const char* kTitle = "设置浏览器首选语言";
// The carriage return and line feed pair counts as one line break in the text buffer, so the line
// count checked below is 2, while the exact text comparison shows the pair is kept as given.
constexpr const char* kDescription = "第一行说明。\r\n提示：中文为zh-cn，英文为en-us";

class InputDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    owner_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(owner_);
  }
  void TearDown() override { gtk_widget_destroy(owner_); }

  // Blocks in the dialog's modal loop until it is answered, so a driver that answers must exist
  // before the call or it never returns; only the default input and the read-only flag vary
  // between tests.
  InputRequest Ask(const std::string& defaultInput, bool readOnly = false) {
    return InputDialog::Show(GTK_WINDOW(owner_), kTitle, "语言:", kDescription, defaultInput,
                             readOnly);
  }

  GtkWidget* owner_ = nullptr;
};

// Every check runs in the driver's callback while the dialog is up; a failing EXPECT does not
// leave the lambda, so the cancel at its end still runs and lets Ask return.
TEST_F(InputDialogTest, ShowsItsTextsWithTheFocusInTheInput) {
  InputDialogDriver driver(kTitle, [&](GtkWidget* dialog) {
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(owner_));
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(FindControl(dialog, InputDialog::kGroupId))),
                 "语言:");
    EXPECT_EQ(FieldText(dialog, InputDialog::kDescriptionId), kDescription);
    EXPECT_EQ(gtk_text_buffer_get_line_count(
                  gtk_text_view_get_buffer(FieldView(dialog, InputDialog::kDescriptionId))),
              2);
    EXPECT_FALSE(gtk_text_view_get_editable(FieldView(dialog, InputDialog::kDescriptionId)));
    EXPECT_EQ(FieldText(dialog, InputDialog::kInputId), "zh-cn");
    EXPECT_TRUE(gtk_text_view_get_editable(FieldView(dialog, InputDialog::kInputId)));
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(dialog)),
              GTK_WIDGET(FieldView(dialog, InputDialog::kInputId)));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(FindControl(dialog, InputDialog::kOkId))), "确定");
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(FindControl(dialog, InputDialog::kCancelId))),
                 "取消");
    Answer(dialog, InputAnswer::CancelButton);
  });
  Ask("zh-cn");
  // Confirms the callback ran at all, since its checks count only if it did.
  EXPECT_TRUE(driver.Acted());
}

// With the focus starting in the input, four Tabs go to OK, Cancel, the description and back to
// the input, so the focus chain is one full cycle.
TEST_F(InputDialogTest, TabVisitsInputButtonsThenDescription) {
  std::vector<GtkWidget*> visited;
  std::vector<GtkWidget*> expected;
  InputDialogDriver driver(kTitle, [&](GtkWidget* dialog) {
    expected = {FindControl(dialog, InputDialog::kOkId),
                FindControl(dialog, InputDialog::kCancelId),
                GTK_WIDGET(FieldView(dialog, InputDialog::kDescriptionId)),
                GTK_WIDGET(FieldView(dialog, InputDialog::kInputId))};
    // Without a window manager nobody gives the dialog the keyboard; the desktop would.
    GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
    // gdk_event_free drops the event's reference to its window, so a reference is taken here for
    // it to drop.
    focusIn->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(dialog)));
    focusIn->focus_change.send_event = TRUE;
    focusIn->focus_change.in = TRUE;
    gdk_event_set_device(
        focusIn, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(focusIn);
    gdk_event_free(focusIn);
    // One Tab per expected widget, recording where the focus lands after each.
    for (size_t i = 0; i < expected.size(); ++i) {
      SendKey(dialog, GDK_KEY_Tab);
      visited.push_back(gtk_window_get_focus(GTK_WINDOW(dialog)));
    }
    Answer(dialog, InputAnswer::CancelButton);
  });
  Ask("");
  EXPECT_EQ(visited, expected);
}

struct AnswerCase {
  const char* name;
  const char* entered;  // text put into the input before answering
  InputAnswer answer;
  bool confirmed;
  const char* input;  // what the request holds afterwards
};

// Lets gtest print a case by its name in failure messages instead of its raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class InputDialogAnswer : public InputDialogTest, public testing::WithParamInterface<AnswerCase> {};

// Each case starts from the input "default", replaces it with entered and then answers; confirming
// answers return the edited text and the others keep the default, so CancelKeepsTheDefault enters
// "en-us" and gets "default" back.
TEST_P(InputDialogAnswer, EndsTheDialog) {
  const AnswerCase& c = GetParam();
  InputDialogDriver driver(kTitle, [&](GtkWidget* dialog) {
    SetFieldText(dialog, InputDialog::kInputId, c.entered);
    Answer(dialog, c.answer);
  });
  const InputRequest result = Ask("default");
  ASSERT_TRUE(driver.Acted());
  EXPECT_EQ(result.confirmed, c.confirmed);
  EXPECT_EQ(result.input, c.input);
  // Whichever way the dialog ends, the request carries the title it was shown with.
  EXPECT_EQ(result.title, kTitle);
}

// The name generator makes each case's name its test name, so names must be letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputDialogAnswer,
    testing::Values(
        AnswerCase{"OkTakesTheWholeText", "first line\nsecond line", InputAnswer::OkButton, true,
                   "first line\nsecond line"},
        AnswerCase{"EnterConfirms", "en-us", InputAnswer::EnterKey, true, "en-us"},
        AnswerCase{"EmptyEntryIsConfirmedEmpty", "", InputAnswer::OkButton, true, ""},
        AnswerCase{"CancelKeepsTheDefault", "en-us", InputAnswer::CancelButton, false, "default"},
        AnswerCase{"EscapeCancels", "en-us", InputAnswer::EscapeKey, false, "default"},
        AnswerCase{"CloseBoxCancels", "en-us", InputAnswer::CloseBox, false, "default"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// In read-only mode the input is insensitive, and OK still confirms while returning the default
// unchanged.
TEST_F(InputDialogTest, ReadOnlyInputCannotBeEdited) {
  InputDialogDriver driver(kTitle, [&](GtkWidget* dialog) {
    EXPECT_FALSE(gtk_widget_is_sensitive(GTK_WIDGET(FieldView(dialog, InputDialog::kInputId))));
    Answer(dialog, InputAnswer::OkButton);
  });
  const InputRequest result = Ask("fixed", true);
  EXPECT_TRUE(result.confirmed);
  EXPECT_EQ(result.input, "fixed");
}

}  // namespace
}  // namespace trawlbox
