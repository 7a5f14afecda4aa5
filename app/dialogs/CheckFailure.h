#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "base/MessageBox.h"

typedef struct _GError GError;

namespace trawlbox {

// Result codes as the program checks them: 32-bit, a failure when the top bit is set.
inline constexpr std::uint32_t kResultOk = 0;
inline constexpr std::uint32_t kResultUnspecified = 0x80004005;  // E_FAIL
inline constexpr std::uint32_t kResultInvalidArgument = 0x80070057;
inline constexpr std::uint32_t kResultNotImplemented = 0x80004001;
inline constexpr std::uint32_t kResultAborted = 0x80004004;
inline constexpr std::uint32_t kResultUnexpected = 0x8000FFFF;
inline constexpr std::uint32_t kResultOutOfMemory = 0x8007000E;
inline constexpr std::uint32_t kResultAccessDenied = 0x80070005;

// The default caption of a box that names none.
inline constexpr const char* kDefaultCaption = "Error";

inline bool IsFailure(std::uint32_t code) { return (code & 0x80000000u) != 0; }

// The program's own description of a result code, without trailing white space.
std::string DescribeResultCode(std::uint32_t code);

// The failure box: error icon, default caption, OK, text
//   <text>: 0x<code, lower-case hex, padded with spaces to 8> (<description>)
// where the description is `description` when given, else DescribeResultCode(code).
Message FailureMessage(std::uint32_t code, std::string_view text,
                       std::string_view description = {});

// Shows the failure box without owner window and returns when the user closed it; the
// program goes on. Any thread (a box from another thread runs on the UI thread).
void ReportFailure(std::uint32_t code, std::string_view text, std::string_view description = {});

// For a failing code: the failure box, then the process ends at once (exit status 1),
// without clean-up and without further messages. A success code does nothing. Without a
// text, the text names the place of the check: Failure at "<file>"(<line>). Any thread.
void CheckResult(std::uint32_t code, std::string_view text = {},
                 std::source_location where = std::source_location::current());

// A failed GLib call given as its error: nothing when `error` is null, else CheckResult with
// the unspecified-failure code and the error's message as the description.
void CheckResult(const GError* error, std::string_view text = {},
                 std::source_location where = std::source_location::current());

// The box for a browser feature that the engine does not offer: no owner, caption
// "Feature Not Available", OK.
void ReportFeatureMissing();
Message FeatureMissingMessage();

}  // namespace trawlbox
