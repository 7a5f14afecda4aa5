/*
 * Checks how check failures are reported. The pure builders FailureMessage and
 * FeatureMissingMessage are checked field by field, with a table of codes, texts and descriptions
 * for the failure text. ReportFailure is checked through a MessageBoxRecorder. CheckResult must
 * stay silent on success, while a failing code or a GError must show the error box and then end
 * the process with exit code 1. Death tests check that last case: each child installs a
 * DialogAnswerer for the box, and the child's output must match a "MESSAGE [Error] ..." line.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "app/dialogs/CheckFailure.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

using windowtest::DialogAnswerer;
using windowtest::MessageBoxRecorder;
using windowtest::SeenMessageBox;

// text is the caller's label for the failed step, and description is the failing call's own
// wording. When description is empty, the expected text shows the program's own wording for the
// code instead.
struct FailureCase {
  const char* name;
  std::uint32_t code;
  const char* text;
  const char* description;
  const char* expected;
};

// Test names and failure reports show the case by its name.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureMessageTable : public testing::TestWithParam<FailureCase> {};

// Title, icon and buttons never depend on the case: every failure box is an "Error" box with the
// error icon and one OK button.
TEST_P(FailureMessageTable, FormatsTextCodeAndDescription) {
  const FailureCase& c = GetParam();
  const Message message = FailureMessage(c.code, c.text, c.description);
  EXPECT_EQ(message.text, c.expected);
  EXPECT_EQ(message.title, "Error");
  EXPECT_EQ(message.icon, MessageIcon::Error);
  EXPECT_EQ(message.buttons, MessageButtons::Ok);
}

// ShortCodePadded traced: 0xabc is written as "0x" plus the hex digits right-aligned in 8 columns,
// giving "0x     abc" (five spaces, three digits). GivenDescriptionWins shows that the trailing "
// \n" of a given description is dropped before it goes into the parentheses.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureMessageTable,
    testing::Values(FailureCase{"Unspecified", 0x80004005, "执行脚本失败", "",
                                "执行脚本失败: 0x80004005 (Unspecified error)"},
                    FailureCase{"InvalidArgument", 0x80070057, "Navigate", "",
                                "Navigate: 0x80070057 (The parameter is incorrect.)"},
                    // Short codes are padded with spaces to 8 characters, in lower-case hex.
                    FailureCase{"ShortCodePadded", 0xabc, "x", "", "x: 0x     abc (Unknown error)"},
                    // A description of the failing call replaces the program's own.
                    FailureCase{"GivenDescriptionWins", 0x80004005, "Load", "Connection refused \n",
                                "Load: 0x80004005 (Connection refused)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckFailure, FeatureMissingBoxHasItsTexts) {
  const Message message = FeatureMissingMessage();
  EXPECT_EQ(message.text,
            "This feature is not available in the browser version currently being used.");
  EXPECT_EQ(message.title, "Feature Not Available");
  EXPECT_EQ(message.buttons, MessageButtons::Ok);
}

// ReportFailure returns, so the test keeps running. The recorder is scoped so that its Seen() copy
// is taken before it goes away. Only the last box is checked, so boxes shown earlier don't matter,
// and a null owner means the box has no parent window.
TEST(CheckFailure, ReportFailureShowsTheErrorBoxWithoutOwnerAndGoesOn) {
  std::vector<SeenMessageBox> seen;
  {
    MessageBoxRecorder boxes;
    ReportFailure(0x80004005, "执行脚本失败");
    seen = boxes.Seen();
  }
  ASSERT_FALSE(seen.empty()) << "no box was shown";
  EXPECT_EQ(seen.back().title, "Error");
  EXPECT_EQ(seen.back().text, "执行脚本失败: 0x80004005 (Unspecified error)");
  EXPECT_EQ(seen.back().owner, nullptr);
}

// CheckResult takes both numeric codes and const GError pointers. Code 0, code 1 and a null error
// all count as success here.
TEST(CheckFailure, SuccessCodesAndNoErrorDoNothing) {
  // Nothing is shown: no dialog answerer runs, so a box would block the test.
  CheckResult(kResultOk, "never shown");
  CheckResult(1u, "S_FALSE is a success too");
  CheckResult(static_cast<const GError*>(nullptr), "no error");
  SUCCEED();
}

// The child of a death test answers the box as a person would, then must be gone.
void FailInChild(std::uint32_t code, const char* text) {
  // The answerer is created once with new and never deleted, so it stays installed while
  // CheckResult ends the child process. Message dialogs get OK, and any other widget gets 0.
  static DialogAnswerer* answer = new DialogAnswerer(
      [](GtkWidget* dialog) { return GTK_IS_MESSAGE_DIALOG(dialog) ? GTK_RESPONSE_OK : 0; });
  (void)answer;
  CheckResult(code, text);
}

TEST(CheckFailureDeathTest, AFailingCodeShowsTheBoxThenEndsTheProcess) {
  // With the "threadsafe" style, gtest re-executes the test binary and runs only this test in the
  // child, so the child starts its own GTK state instead of copying the parent's.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Brackets, parentheses and the dot are escaped because the expected output is a regular
  // expression.
  EXPECT_EXIT(FailInChild(0x80070057, "put_Bounds"), testing::ExitedWithCode(1),
              "MESSAGE \\[Error\\] put_Bounds: 0x80070057 \\(The parameter is incorrect\\.\\)");
}

TEST(CheckFailureDeathTest, WithoutATextTheBoxNamesThePlaceOfTheCheck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With an empty text, the label becomes "Failure at" followed by the quoted source file and a
  // number in parentheses. The pattern accepts any path ending in this test file's name and any
  // number, because the place recorded is the CheckResult call inside FailInChild.
  EXPECT_EXIT(FailInChild(0x80004005, ""), testing::ExitedWithCode(1),
              "MESSAGE \\[Error\\] Failure at \"[^\"]*CheckFailureTest\\.cpp\"\\([0-9]+\\): "
              "0x80004005 \\(Unspecified error\\)");
}

// For a GError, the code shown is 0x80004005 whatever the error's domain and code are. The
// parenthesised description is the error's own message, so the answerer is set up inside the child
// statement.
TEST(CheckFailureDeathTest, AGErrorEndsTheProcessWithItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static DialogAnswerer* answer = new DialogAnswerer(
            [](GtkWidget* dialog) { return GTK_IS_MESSAGE_DIALOG(dialog) ? GTK_RESPONSE_OK : 0; });
        (void)answer;
        GError* error = g_error_new_literal(G_FILE_ERROR, G_FILE_ERROR_NOENT, "No such file");
        CheckResult(error, "Open the start page");
      },
      testing::ExitedWithCode(1),
      "MESSAGE \\[Error\\] Open the start page: 0x80004005 \\(No such file\\)");
}

}  // namespace
}  // namespace trawlbox
