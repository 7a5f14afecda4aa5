// What a run prints on standard error: page lines, steps, the status line and the summary.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "capture/collect/CollectOptions.h"

namespace trawlbox {

// How much a line of a run's output matters: an error (or the summary, or a person asked to
// act), printed always; a page's line or a notice, printed unless -q; a step, an item, a
// pause or a message the window would have shown, printed with -v only.
enum class LineLevel { Error, Page, Detail };

// The output of an unattended run on standard error, the way bulk downloaders print: lines
// of the levels the verbosity asks for and, on a terminal, one status line below them that
// is rewritten in place (plain lines only when the output is no terminal, or with -q).
// `write` gets the bytes. Any thread: each call writes whole lines.
class RunOutput {
 public:
  using Write = std::function<void(std::string_view bytes)>;
  RunOutput(Verbosity verbosity, bool terminal, Write write);

  bool Shows(LineLevel level) const;
  // Whether a status line is shown (a terminal, and not -q).
  bool ShowsStatus() const { return terminal_; }
  // One line (without its line feed), when its level is shown.
  void Line(LineLevel level, const std::string& line);
  // Replaces the status line (empty: none); nothing unless the output is a terminal.
  void Status(const std::string& text);

 private:
  void ClearStatusLocked();

  const Verbosity verbosity_;
  const bool terminal_;
  Write write_;
  std::mutex mutex_;
  std::string status_;  // shown below the lines, on a terminal
};

}  // namespace trawlbox
