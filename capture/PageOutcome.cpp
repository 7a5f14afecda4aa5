/*
 * Gives the refusal text of a page in an unattended run: empty when skipped or completed,
 * otherwise a fixed or message-based text chosen by the outcome's kind.
 */
#include "capture/PageOutcome.h"

namespace trawlbox {

std::string PageOutcome::Refusal() const {
  if (skipped) return {};
  switch (capture.kind) {
    case OutcomeKind::Completed:
      return {};
    case OutcomeKind::Stopped:
      return kStoppedRefusal;
    case OutcomeKind::Unanswered:
      return kScriptUnansweredRefusal;
    case OutcomeKind::NotLoaded:
      return "not loaded: " + capture.message.text;
    case OutcomeKind::Refused:
      break;
  }
  // A refusal prefers the window-closed text, then the message text, then the refusal code's name.
  if (capture.refusal == RefusalCode::WindowClosed) return kWindowClosedRefusal;
  if (!capture.message.text.empty()) return capture.message.text;
  return std::string(RefusalCodeName(capture.refusal));
}

}  // namespace trawlbox
