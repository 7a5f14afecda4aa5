/*
 * Tests the mapping from a key and the Ctrl state to a KeyCommand, the Alt-only about accelerator,
 * and KeyRepeatFilter, which tells an auto-repeated press of a held key from a fresh one by key
 * code, release and the time since an earlier press.
 */
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <ostream>

#include "app/logic/KeyCommand.h"
#include "app/logic/KeyRepeatFilter.h"

namespace trawlbox {
namespace {

struct KeyCase {
  const char* name;
  unsigned keyval;
  bool ctrl;
  KeyCommand expected;
};

// Test names and failure reports show the case by its name.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyCommandTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyCommandTable, MapsTheKey) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(KeyCommandFor(c.keyval, c.ctrl), c.expected);
}

// A letter maps the same with Ctrl in either case (n and N, W), and the same letters without Ctrl
// map to nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyCommandTable,
    testing::Values(KeyCase{"CtrlN", GDK_KEY_n, true, KeyCommand::OpenNewWindow},
                    KeyCase{"CtrlShiftN", GDK_KEY_N, true, KeyCommand::OpenNewWindow},
                    KeyCase{"CtrlQ", GDK_KEY_q, true, KeyCommand::CloseWindow},
                    KeyCase{"CtrlSIsNoCommand", GDK_KEY_s, true, KeyCommand::None},
                    KeyCase{"CtrlT", GDK_KEY_t, true, KeyCommand::OpenWindowOnNewThread},
                    KeyCase{"CtrlW", GDK_KEY_W, true, KeyCommand::CloseBrowser},
                    KeyCase{"NWithoutCtrl", GDK_KEY_n, false, KeyCommand::None},
                    KeyCase{"QWithoutCtrl", GDK_KEY_Q, false, KeyCommand::None},
                    KeyCase{"CtrlA", GDK_KEY_a, true, KeyCommand::None},
                    KeyCase{"CtrlZ", GDK_KEY_z, true, KeyCommand::None},
                    KeyCase{"CtrlF4", GDK_KEY_F4, true, KeyCommand::None},
                    KeyCase{"CtrlReturn", GDK_KEY_Return, true, KeyCommand::None}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the plain slash and question mark keys count, and only with Alt; keypad divide and
// backslash do not.
TEST(AboutAccelerator, QuestionMarkAndSlashWithAltOnly) {
  EXPECT_TRUE(IsAboutAccelerator(GDK_KEY_question, true));
  EXPECT_TRUE(IsAboutAccelerator(GDK_KEY_slash, true));
  EXPECT_FALSE(IsAboutAccelerator(GDK_KEY_question, false));
  EXPECT_FALSE(IsAboutAccelerator(GDK_KEY_slash, false));
  EXPECT_FALSE(IsAboutAccelerator(GDK_KEY_backslash, true));
  EXPECT_FALSE(IsAboutAccelerator(GDK_KEY_KP_Divide, true));
}

TEST(KeyRepeatFilter, OnlyTheFirstPressOfAHeldKeyCounts) {
  KeyRepeatFilter filter;
  EXPECT_FALSE(filter.Press(57, 1000));  // first press
  EXPECT_TRUE(filter.Press(57, 1500));   // auto-repeat after the delay
  EXPECT_TRUE(filter.Press(57, 1533));   // and at the repeat rate
  // Keys are tracked separately, so another key's first press is fresh even while 57 is held.
  EXPECT_FALSE(filter.Press(24, 1540));  // another key pressed while the first is held
  filter.Release(57);
  EXPECT_FALSE(filter.Press(57, 1600));  // pressed again after its release
}

TEST(KeyRepeatFilter, APressLongAfterTheLastOneIsFreshEvenWithoutRelease) {
  // The release went to another program: the key is not stuck for good.
  KeyRepeatFilter filter;
  EXPECT_FALSE(filter.Press(57, 1000));
  // One millisecond inside the span still counts as a repeat; three spans later the key is treated
  // as released.
  EXPECT_TRUE(filter.Press(57, 1000 + KeyRepeatFilter::kRepeatSpanMs - 1));
  EXPECT_FALSE(filter.Press(57, 1000 + 3 * KeyRepeatFilter::kRepeatSpanMs));
}

TEST(KeyRepeatFilter, TimeStampsWrappingAroundStillCountAsClose) {
  KeyRepeatFilter filter;
  EXPECT_FALSE(filter.Press(57, 0xFFFFFF00u));
  // Unsigned subtraction gives 0x10 - 0xFFFFFF00 = 0x110, that is 272 ms, so the time stamp that
  // wrapped past zero still counts as a repeat.
  EXPECT_TRUE(filter.Press(57, 0x00000010u));
}

}  // namespace
}  // namespace trawlbox
