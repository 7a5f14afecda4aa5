// Refuses outside JSON that is not one value or nests too deep to copy safely.
#include "capture/pagedata/BoundedJson.h"

#include <nlohmann/json.hpp>

namespace trawlbox {

namespace {

// Accepts exactly one JSON value whose arrays and objects nest at most `kMaxJsonNesting`
// levels. The SAX parser keeps its own stack, so the check itself never recurses.
class NestingCheck final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Open(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool Open() { return ++depth_ <= kMaxJsonNesting; }
  bool Close() {
    --depth_;
    return true;
  }
  std::size_t depth_ = 0;
};

}  // namespace

bool IsBoundedJson(std::string_view text) {
  NestingCheck check;
  // Strict JSON: no comments, nothing but white space after the value.
  return nlohmann::json::sax_parse(text, &check);
}

}  // namespace trawlbox
