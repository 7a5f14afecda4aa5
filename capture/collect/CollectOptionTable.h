// The unattended run's option table: one row per option, from which parsing, --help and the
// README's list of options all come.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/collect/CollectOptions.h"

namespace trawlbox {

// What the options of one command line set: the run's options, and what is no field of them.
struct ParseState {
  CollectOptions options;
  bool collect = false;            // --collect was given: an unattended run
  std::string kindError;           // --collect's value is no kind (reported after the other errors)
  std::vector<std::string> files;  // the --from lists, read once the options are known
  bool help = false;
  bool version = false;
};

// Where an option belongs: read by the window's own parser (listed here for the usage
// only), by both modes, or by unattended runs.
enum class OptionGroup { Window, Both, Collect };

// The field of CollectOptions an option sets, as its place in a given object: two rows name
// the same field when they give the same place. Null: the option sets no field.
using OptionField = void* (*)(CollectOptions& options);

template <auto Member>
void* FieldOf(CollectOptions& options) {
  return &(options.*Member);
}

// How an option takes effect: `apply` reads the value into the state and returns why it
// cannot, empty when it can; `field` is the field of CollectOptions it sets. The window's
// options have neither (their parser is StartupOptions').
struct OptionTarget {
  std::string (*apply)(std::string_view value, ParseState& state) = nullptr;
  OptionField field = nullptr;
};

// Sets the field `Member` to the value `Read` reads: `Read(value, read)` reads the option's
// value into `read`, of the field's type, and returns why it cannot, empty when it can.
template <auto Member, auto Read>
std::string SetField(std::string_view value, ParseState& state) {
  auto read = state.options.*Member;
  std::string reason = Read(value, read);
  if (reason.empty()) state.options.*Member = std::move(read);
  return reason;
}

// Sets the field `Member` to `Value` (an option without a value).
template <auto Member, auto Value>
std::string SetFieldTo(std::string_view, ParseState& state) {
  state.options.*Member = Value;
  return std::string();
}

template <auto Member, auto Read>
constexpr OptionTarget Sets() {
  return {&SetField<Member, Read>, &FieldOf<Member>};
}

template <auto Member, auto Value>
constexpr OptionTarget SetsTo() {
  return {&SetFieldTo<Member, Value>, &FieldOf<Member>};
}

// A run's value when the option is not given. `value` is that value as the option takes
// it (the option's test checks that CollectOptions starts with it and that the help names
// it); otherwise `source` says in a few words where it comes from ("config.ini", "none").
struct OptionDefault {
  std::string_view value{};
  std::string_view source{};
};

// One option of the program: the one place of its name, its value, its default, its
// meaning and its effect.
struct OptionSpec {
  std::string_view name{};       // without its dashes
  std::string_view shortName{};  // a one-letter form with one dash, or empty
  // The value's name in the usage ("N"; alternatives split by "|"); empty: it takes none.
  std::string_view value{};
  OptionGroup group = OptionGroup::Collect;
  OptionDefault unset{};
  OptionTarget target{};
  std::string_view help{};  // lines of at most 58 characters
};

// Every option of the program, in the order --help lists them.
std::span<const OptionSpec> ProgramOptions();

// A field of CollectOptions that no option sets, and why.
struct FieldWithoutOption {
  OptionField field;
  std::string_view reason;
};

// The fields of CollectOptions deliberately set by no option.
std::span<const FieldWithoutOption> FieldsWithoutOption();

// The README's list of options (Markdown), made from the table.
std::string OptionsMarkdown();

}  // namespace trawlbox
