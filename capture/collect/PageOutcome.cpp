// How one page of a run ended, for its output line, archive and report.
#include "capture/collect/PageOutcome.h"

namespace trawlbox {

std::string PageOutcome::Refusal() const {
  // A page skipped by the archive has no refusal text, even though Code gives it "archived".
  if (skipped) return {};
  switch (capture.kind) {
    case OutcomeKind::Completed:
      return {};
    case OutcomeKind::Stopped:
      return kStoppedRefusal;
    case OutcomeKind::Unanswered:
      return kScriptUnansweredRefusal;
    case OutcomeKind::NotLoaded:
      // A page that did not load keeps its message behind a fixed prefix.
      return "not loaded: " + capture.message.text;
    case OutcomeKind::Refused:
      break;
  }
  // For a refused page, a closed window has a fixed text. Any other refusal uses the page's
  // message, or the code's name when the message is empty.
  if (capture.refusal == RefusalCode::WindowClosed) return kWindowClosedRefusal;
  if (!capture.message.text.empty()) return capture.message.text;
  return std::string(RefusalCodeName(capture.refusal));
}

std::string PageOutcome::Code() const {
  if (skipped) return std::string(RefusalCodeName(RefusalCode::Archived));
  switch (capture.kind) {
    case OutcomeKind::Completed:
      // A completed page with failed items has no refusal, and Captured stays true, but its code
      // is "failed-items".
      return capture.failedItems.empty() ? std::string() : "failed-items";
    case OutcomeKind::Stopped:
    case OutcomeKind::NotLoaded:
    case OutcomeKind::Unanswered:
      return std::string(OutcomeKindName(capture.kind));
    case OutcomeKind::Refused:
      break;
  }
  const std::string_view name = RefusalCodeName(capture.refusal);
  // A refusal code whose name is empty falls back to the kind's name.
  return name.empty() ? std::string(OutcomeKindName(capture.kind)) : std::string(name);
}

}  // namespace trawlbox
