// What a capture is asked for and how it ended, as values.
#include "capture/CaptureOutcome.h"

namespace trawlbox {

// Maps each outcome kind to the short name records use; a value outside the enumeration falls
// through the switch to the fallback below.
std::string_view OutcomeKindName(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::Completed:
      return "completed";
    case OutcomeKind::Stopped:
      return "stopped";
    case OutcomeKind::Refused:
      return "refused";
    case OutcomeKind::NotLoaded:
      return "not-loaded";
    case OutcomeKind::Unanswered:
      return "unanswered";
  }
  // An integer cast to OutcomeKind outside its values reaches here and is named as a refusal, the
  // same as CaptureOutcome's default kind.
  return "refused";
}

// Maps each refusal code to its name, which records keep, so an existing name must not change.
std::string_view RefusalCodeName(RefusalCode code) {
  switch (code) {
    case RefusalCode::None:
      // None has the empty name, so an outcome that was not refused records no refusal text.
      return "";
    case RefusalCode::Unsupported:
      return "unsupported";
    case RefusalCode::Busy:
      return "busy";
    case RefusalCode::NoProductData:
      return "no-product-data";
    case RefusalCode::FolderNotCreated:
      return "folder-not-created";
    case RefusalCode::WorkerNotStarted:
      return "worker-not-started";
    case RefusalCode::CommentsNotRead:
      return "comments-not-read";
    case RefusalCode::NoComments:
      return "no-comments";
    case RefusalCode::CommentsNotSaved:
      return "comments-not-saved";
    case RefusalCode::Archived:
      return "archived";
    case RefusalCode::FolderTaken:
      return "folder-taken";
    case RefusalCode::InvalidAddress:
      return "invalid-address";
    case RefusalCode::LoginWall:
      return "login-wall";
    case RefusalCode::WindowClosed:
      return "window-closed";
  }
  // A code outside the enumeration also gets the empty name, the same as None.
  return "";
}

}  // namespace trawlbox
