/*
 * Turns result codes and GLib errors into the program's failure box and, for failed checks, ends
 * the process. DescribeResultCode gives the fallback description, FailureMessage builds the box
 * text through FormatFailureText, and ReportFailure shows it in a GtkMessageBox without owner.
 * Both CheckResult overloads hand failures to FailAndEnd. FailAndEnd uses a place text when none
 * is given, shows the box, then ends the process. The feature-missing box is separate and ends
 * nothing.
 */
#include "app/dialogs/CheckFailure.h"

#include <glib.h>

#include <cstdlib>

#include "app/dialogs/GtkMessageBox.h"
#include "capture/FailureReport.h"

namespace trawlbox {

// Only the listed constants have their own text; any other value, success or failure, gets
// "Unknown error".
std::string DescribeResultCode(std::uint32_t code) {
  switch (code) {
    case kResultOk:
      return "The operation completed successfully.";
    case kResultUnspecified:
      return "Unspecified error";
    case kResultInvalidArgument:
      return "The parameter is incorrect.";
    case kResultNotImplemented:
      return "Not implemented";
    case kResultAborted:
      return "Operation aborted";
    case kResultUnexpected:
      return "Catastrophic failure";
    case kResultOutOfMemory:
      return "Not enough memory resources are available to complete this operation.";
    case kResultAccessDenied:
      return "Access is denied.";
    default:
      return "Unknown error";
  }
}

Message FailureMessage(std::uint32_t code, std::string_view text, std::string_view description) {
  // An empty description falls back to the code's own text. A GError without message arrives here
  // as "" and shows "Unspecified error".
  const std::string described =
      description.empty() ? DescribeResultCode(code) : std::string(description);
  return Message{FormatFailureText(text, code, described), kDefaultCaption, MessageIcon::Error,
                 MessageButtons::Ok};
}

void ReportFailure(std::uint32_t code, std::string_view text, std::string_view description) {
  GtkMessageBox box;
  box.Show(FailureMessage(code, text, description));
}

namespace {
[[noreturn]] void FailAndEnd(std::uint32_t code, std::string_view text,
                             std::string_view description, const std::source_location& where) {
  // Built only when no text was given, and kept as a named local so the view passed below stays
  // valid through ReportFailure.
  const std::string placeText =
      text.empty() ? FailureAt(where.file_name(), static_cast<int>(where.line())) : std::string();
  ReportFailure(code, text.empty() ? std::string_view(placeText) : text, description);
  // _Exit skips destructors and atexit handlers; ReportFailure returns only after the user closed
  // the box, so the box is seen first.
  std::_Exit(1);
}
}  // namespace

void CheckResult(std::uint32_t code, std::string_view text, std::source_location where) {
  // Only the top bit decides: 0x80004005 fails, while 0 or any code below 0x80000000 returns at
  // once.
  if (!IsFailure(code)) return;
  FailAndEnd(code, text, {}, where);
}

void CheckResult(const GError* error, std::string_view text, std::source_location where) {
  if (!error) return;
  FailAndEnd(kResultUnspecified, text, error->message ? error->message : "", where);
}

Message FeatureMissingMessage() {
  return Message{"This feature is not available in the browser version currently being used.",
                 "Feature Not Available", MessageIcon::None, MessageButtons::Ok};
}

void ReportFeatureMissing() {
  GtkMessageBox box;
  box.Show(FeatureMissingMessage());
}

}  // namespace trawlbox
