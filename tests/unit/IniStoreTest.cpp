/*
 * Tests IniStore against real files in a temporary directory: reads with defaults, in-place and
 * appended writes, deletion, typed values, the length cap, the refusal of line breaks, and failed
 * writes that leave the file as it was. Each check builds a new store over the same file, so what
 * is checked is the file's content, not state kept between calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>

#include "settings/IniStore.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

class IniStoreTest : public testing::Test {
 protected:
  std::string File() const { return dir_ / "a.ini"; }
  IniStore Store() const { return IniStore(File(), true); }
  TempDir dir_;
};

TEST_F(IniStoreTest, ReadOfMissingFileGivesDefaultAndCreatesNothing) {
  EXPECT_EQ(Store().GetString("s", "k", "dflt"), "dflt");
  EXPECT_EQ(Store().GetInt("s", "k", -7), -7);
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(IniStoreTest, FirstWriteCreatesHeaderAndEntry) {
  ASSERT_TRUE(Store().WriteString("保存设置", "保存路径", "/home/u/商品"));
  EXPECT_EQ(ReadFileBytes(File()), "[保存设置]\n保存路径=/home/u/商品\n");
}

TEST_F(IniStoreTest, WritesReplaceInPlaceAppendToSectionAndAppendSections) {
  // An entry appended to [One] goes after its last entry, before the blank line that precedes
  // [Two], and section names match without regard to letter case.
  WriteFileBytes(File(), "; comment\n[One]\na=1\nb=2\n\n[Two]\nx=9\n");
  ASSERT_TRUE(Store().WriteString("one", "A", "10"));   // case-insensitive, in place
  ASSERT_TRUE(Store().WriteString("ONE", "c", "3"));    // after the section's last entry
  ASSERT_TRUE(Store().WriteString("Three", "z", "0"));  // new section at the end
  EXPECT_EQ(ReadFileBytes(File()),
            "; comment\n[One]\nA=10\nb=2\nc=3\n\n[Two]\nx=9\n[Three]\nz=0\n");
}

TEST_F(IniStoreTest, ReadsIgnoreCaseAndBlanksAndTakeTheFirstMatch) {
  // The first [S] wins over the later [s], and of the two Key lines the first; blanks around key
  // and value are trimmed.
  WriteFileBytes(File(),
                 "[S]\n  Key  =  spaced value  \nkey=second\nempty=\n[s]\nother=x\n[T]\nk=t\n");
  EXPECT_EQ(Store().GetString("s", "KEY", "d"), "spaced value");
  EXPECT_EQ(Store().GetString("S", "empty", "d"), "");
  EXPECT_EQ(Store().GetString("S", "other", "d"), "d") << "only the first section is read";
  EXPECT_EQ(Store().GetString("T", "k", "d"), "t");
  EXPECT_EQ(Store().GetString("S", "k", "d"), "d");
}

TEST_F(IniStoreTest, DeleteRemovesAnEntryOrAWholeSection) {
  WriteFileBytes(File(), "[A]\na=1\nb=2\n[B]\nc=3\n[C]\nd=4\n");
  ASSERT_TRUE(Store().DeleteEntry("a", "A"));
  // An empty key deletes a whole section with its entries; deleting from a section that does not
  // exist still reports success.
  ASSERT_TRUE(Store().DeleteEntry("B", ""));
  EXPECT_EQ(ReadFileBytes(File()), "[A]\nb=2\n[C]\nd=4\n");
  EXPECT_TRUE(Store().DeleteEntry("Missing", "x"));
}

// Each row gives the stored text and what GetInt, GetHex and GetDouble must return for it. A read
// stops at the first character it cannot use: "12abc" is 12 as an int but 0x12ABC as hex, and
// "0x1f" is 0 as an int. With no entry the double comes back as 0.123457, its default rounded to
// six decimals.
struct TypedReadCase {
  const char* name;
  const char* stored;  // nullptr: no entry
  std::int32_t intValue;
  std::uint32_t hexValue;
  double doubleValue;
};

// Defaults used for every row: int 42, hex 0x2A, double 0.1234567.
const TypedReadCase kTypedCases[] = {
    {"missing_gives_default_through_text", nullptr, 42, 0x2A, 0.123457},
    {"negative", "-5", -5, 0xFFFFFFFBu, -5.0},
    {"digits_then_text", "12abc", 12, 0x12ABCu, 12.0},
    {"no_digits", "abc", 0, 0xABCu, 0.0},
    {"empty_entry_is_zero", "", 0, 0, 0.0},
    {"hex_prefix", "0x1f", 0, 0x1Fu, 0.0},
    {"hex_upper", "1F", 1, 0x1Fu, 1.0},
    {"overflow_saturates", "99999999999", -1, 0xFFFFFFFFu, 99999999999.0},
    {"leading_blanks_and_plus", "+7", 7, 7, 7.0},
    {"decimal", "1.5e1", 1, 1, 15.0},
};

// Test names and failure reports show the case by its name.
void PrintTo(const TypedReadCase& c, std::ostream* os) { *os << c.name; }

class TypedReadTest : public IniStoreTest, public testing::WithParamInterface<TypedReadCase> {};

TEST_P(TypedReadTest, ParsesTheStoredText) {
  const TypedReadCase& c = GetParam();
  // With no stored text no file is written, and every read falls back to its default.
  if (c.stored) WriteFileBytes(File(), std::string("[n]\nv=") + c.stored + "\n");
  EXPECT_EQ(Store().GetInt("n", "v", 42), c.intValue);
  EXPECT_EQ(Store().GetHex("n", "v", 0x2A), c.hexValue);
  EXPECT_DOUBLE_EQ(Store().GetDouble("n", "v", 0.1234567), c.doubleValue);
}

INSTANTIATE_TEST_SUITE_P(Values, TypedReadTest, testing::ValuesIn(kTypedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniStoreTest, TypedWritesUseTheirTextForms) {
  ASSERT_TRUE(Store().WriteHex("n", "h", 255));
  ASSERT_TRUE(Store().WriteDouble("n", "d", 1.15));
  ASSERT_TRUE(Store().WriteInt("n", "i", -12));
  // Hex is written in capitals after 0x and doubles with six decimals; entries go in write order.
  EXPECT_EQ(ReadFileBytes(File()), "[n]\nh=0xFF\nd=1.150000\ni=-12\n");
  EXPECT_EQ(Store().GetHex("n", "h", 0), 255u);
}

TEST_F(IniStoreTest, LongValuesAreCutTo65535Utf16Units) {
  const std::string longValue(70000, 'x');
  ASSERT_TRUE(Store().WriteString("s", "k", longValue));
  EXPECT_EQ(Store().GetString("s", "k", "").size(), 65535u);
  // An emoji is two units: the cut never splits it.
  std::string emojis;
  // 70000 ASCII characters keep 65535 bytes. 32768 emoji are 65536 UTF-16 units, one too many, so
  // the last one goes whole: 32767 remain, four UTF-8 bytes each.
  for (int i = 0; i < 32768; ++i) emojis += "😀";
  ASSERT_TRUE(Store().WriteString("s", "e", emojis));
  EXPECT_EQ(Store().GetString("s", "e", "").size(), 32767u * 4);
}

TEST_F(IniStoreTest, FailedWriteChangesNothingAndLeavesNoTemporaryFile) {
  WriteFileBytes(File(), "[s]\nk=old\n");
  ::chmod(File().c_str(), 0444);
  EXPECT_FALSE(Store().WriteString("s", "k", "new"));
  EXPECT_EQ(ReadFileBytes(File()), "[s]\nk=old\n");
  EXPECT_FALSE(IniStore(dir_ / "missing/dir.ini", true).WriteString("s", "k", "v"));
  // The directory must hold only a.ini afterwards: a failed write leaves neither a changed file
  // nor a temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(IniStoreTest, LineBreaksCannotBeStoredAndChangeNothing) {
  WriteFileBytes(File(), "[s]\nk=old\n");
  // A lone carriage return is refused as well as a newline, in values, section names and keys
  // alike, since any of them would split the line or start a section.
  for (const char* value : {"/home/u/a\nb", "/home/u/a\r", "\n[x]\ny=1"}) {
    EXPECT_FALSE(Store().WriteString("s", "k", value)) << value;
  }
  EXPECT_FALSE(Store().WriteString("s\n", "k", "v"));
  EXPECT_FALSE(Store().WriteString("s", "k\r\nz", "v"));
  EXPECT_EQ(ReadFileBytes(File()), "[s]\nk=old\n");
}

TEST_F(IniStoreTest, WriteKeepsTheFileMode) {
  WriteFileBytes(File(), "[s]\nk=old\n");
  ::chmod(File().c_str(), 0640);
  ASSERT_TRUE(Store().WriteString("s", "k", "new"));
  struct stat info {};
  ASSERT_EQ(::stat(File().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// With false, a relative name is placed in the executable's directory; the default store is named
// after the executable, with .ini.
TEST(IniStorePathTest, RelativeNamesLiveBesideTheExecutable) {
  EXPECT_EQ(IniStore("config.ini", false).Path(), ExecutableDirectory() + "/config.ini");
  EXPECT_EQ(IniStore().Path(), ExecutableDirectory() + "/" + ExecutableName(false) + ".ini");
  EXPECT_EQ(ExecutableName(true), "unit_tests");
  EXPECT_EQ(FileNameWithoutExtension("a.b.exe"), "a.b");
  EXPECT_EQ(FileNameWithoutExtension("tool"), "tool");
}

}  // namespace
}  // namespace trawlbox
