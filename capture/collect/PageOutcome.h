// How one page of a run ended, for its output line, archive and report.
#pragma once

#include <chrono>
#include <string>

#include "capture/CaptureOutcome.h"

namespace trawlbox {

// The refusal of a page that the run's stop ended before it was captured.
inline constexpr const char* kStoppedRefusal = "stopped before the page was captured";
// The refusal of a page whose window (view) was closed before it was captured.
inline constexpr const char* kWindowClosedRefusal = "the window was closed";
// The refusal of a page whose shop's script did not answer in time.
inline constexpr const char* kScriptUnansweredRefusal =
    "the shop's script did not answer within 30 s";

// How one page of an unattended run ended.
struct PageOutcome {
  std::string address;
  bool skipped = false;    // already in the archive; counts as done
  CaptureOutcome capture;  // its capture's outcome, or why there was none
  int filesWritten = 0;
  double seconds = 0;  // from opening the page to its end
  // When the page was opened (after its pacing pause) and when it ended; a page skipped by
  // the archive has the time it was skipped as both.
  std::chrono::system_clock::time_point startedAt;
  std::chrono::system_clock::time_point endedAt;

  // The capture ran to its end.
  bool Captured() const { return !skipped && capture.kind == OutcomeKind::Completed; }
  // Why the page was not captured, in one line; empty when it was.
  std::string Refusal() const;
  // The stable code of how the page ended, beside Refusal's text: a RefusalCodeName
  // ("unsupported", "login-wall", "archived" for a page skipped by the archive, ...),
  // "not-loaded", "unanswered", "stopped", or "failed-items" for a capture with failed
  // items; empty for a page captured completely.
  std::string Code() const;
};

}  // namespace trawlbox
