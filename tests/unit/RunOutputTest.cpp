/*
 * RunOutput writes lines through a caller's sink, keeping those the verbosity allows. On a
 * terminal it also keeps a status line, which it erases before each line and writes again after
 * it. Written collects the sink's output, so each test can compare the exact bytes, escape
 * sequences included.
 */
#include <gtest/gtest.h>

#include <string>

#include "capture/collect/RunOutput.h"

namespace trawlbox {
namespace {

// The sink's lambda captures this, so a Written has to outlive the RunOutput given its sink; each
// test declares it first.
struct Written {
  std::string bytes;
  RunOutput::Write Sink() {
    return [this](std::string_view text) { bytes += text; };
  }
};

void PrintOneOfEach(RunOutput& output) {
  output.Line(LineLevel::Error, "error");
  output.Line(LineLevel::Page, "[1/2] page");
  output.Line(LineLevel::Detail, "page: opening");
}

// Quiet keeps errors only, Normal adds page lines, and Verbose adds detail lines.
TEST(RunOutputTest, EachVerbosityShowsItsLevels) {
  const struct {
    Verbosity verbosity;
    const char* expected;
  } cases[] = {
      {Verbosity::Quiet, "error\n"},
      {Verbosity::Normal, "error\n[1/2] page\n"},
      {Verbosity::Verbose, "error\n[1/2] page\npage: opening\n"},
  };
  for (const auto& c : cases) {
    Written written;
    RunOutput output(c.verbosity, false, written.Sink());
    PrintOneOfEach(output);
    EXPECT_EQ(written.bytes, c.expected);
  }
}

// Off a terminal, Status writes nothing at all.
TEST(RunOutputTest, PlainLinesOnlyWhenTheOutputIsNoTerminal) {
  Written written;
  RunOutput output(Verbosity::Normal, false, written.Sink());
  output.Status("1/2 pages done");
  output.Line(LineLevel::Page, "[1/2] page");
  EXPECT_EQ(written.bytes, "[1/2] page\n");
}

TEST(RunOutputTest, OnATerminalTheStatusLineIsRewrittenBelowTheLines) {
  Written written;
  RunOutput output(Verbosity::Normal, true, written.Sink());
  output.Status("0/2 pages done");
  output.Line(LineLevel::Page, "[1/2] a: 3 files");
  output.Status("1/2 pages done");
  output.Status("");
  output.Line(LineLevel::Error, "Done");
  // Before a line, "\r\033[K" clears the status. After the line, the status is written again. A
  // new Status replaces the old in place, and Status("") clears it without writing any text, so
  // "Done" is not followed by a status.
  EXPECT_EQ(written.bytes,
            "0/2 pages done"
            "\r\033[K[1/2] a: 3 files\n0/2 pages done"
            "\r\033[K1/2 pages done"
            "\r\033[K"
            "Done\n");
}

TEST(RunOutputTest, QuietHasNoStatusLineEvenOnATerminal) {
  Written written;
  RunOutput output(Verbosity::Quiet, true, written.Sink());
  output.Status("1/2 pages done");
  output.Line(LineLevel::Error, "error");
  EXPECT_EQ(written.bytes, "error\n");
}

}  // namespace
}  // namespace trawlbox
