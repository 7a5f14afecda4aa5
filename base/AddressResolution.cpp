// Resolving and taking apart the web addresses pages and playlists name.
#include "base/AddressResolution.h"

#include <optional>

#include "base/TextUnits.h"

namespace trawlbox {
namespace {

// The five parts of an address (RFC 3986, appendix B); a part that is absent differs from
// an empty one.
struct AddressParts {
  std::optional<std::string_view> scheme;
  std::optional<std::string_view> authority;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

bool IsSchemeCharacter(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

AddressParts Split(std::string_view address) {
  AddressParts parts;
  const std::size_t hash = address.find('#');
  if (hash != std::string_view::npos) {
    parts.fragment = address.substr(hash + 1);
    address = address.substr(0, hash);
  }
  const std::size_t question = address.find('?');
  if (question != std::string_view::npos) {
    parts.query = address.substr(question + 1);
    address = address.substr(0, question);
  }
  // A scheme: letters first, ending at the first ":" that comes before any "/".
  const std::size_t colon = address.find(':');
  // "a/b:c" gets no scheme because a "/" comes before the colon, and "1x:y" gets none because the
  // first character must be a letter. In both cases the whole text stays in the path.
  if (colon != std::string_view::npos && colon > 0 &&
      address.substr(0, colon).find('/') == std::string_view::npos) {
    bool valid = true;
    for (std::size_t i = 0; i < colon; ++i) valid = valid && IsSchemeCharacter(address[i], i == 0);
    if (valid) {
      parts.scheme = address.substr(0, colon);
      address.remove_prefix(colon + 1);
    }
  }
  if (address.starts_with("//")) {
    address.remove_prefix(2);
    const std::size_t slash = address.find('/');
    // With no "/" after the authority, substr takes the rest and the path is empty.
    parts.authority = address.substr(0, slash);
    address = slash == std::string_view::npos ? std::string_view() : address.substr(slash);
  }
  parts.path = address;
  return parts;
}

// Removes the "." and ".." segments of a path (RFC 3986, section 5.2.4).
std::string RemoveDotSegments(std::string_view input) {
  std::string output;
  const auto dropLastSegment = [&output] {
    const std::size_t slash = output.rfind('/');
    // With no "/" left, the whole output is erased, so ".." never climbs above the start.
    output.erase(slash == std::string::npos ? 0 : slash);
  };
  // Each pass consumes a prefix of the input and appends at most one segment, with its leading
  // "/", to the output. For example, "/a/b/../c" outputs "/a", then "/b"; "/../c" then drops "/b"
  // and leaves "/c", giving "/a/c".
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      dropLastSegment();
    } else if (input == "/..") {
      input = "/";
      dropLastSegment();
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      const std::size_t next = input.find('/', 1);
      output.append(input.substr(0, next));
      input = next == std::string_view::npos ? std::string_view() : input.substr(next);
    }
  }
  return output;
}

// The reference's path read from the base's folder (RFC 3986, section 5.2.3).
std::string Merge(const AddressParts& base, std::string_view path) {
  if (base.authority && base.path.empty()) return "/" + std::string(path);
  const std::size_t slash = base.path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(base.path.substr(0, slash + 1)) + std::string(path);
}

}  // namespace

std::string ResolveAddress(std::string_view baseAddress, std::string_view reference) {
  const AddressParts base = Split(baseAddress);
  const AddressParts r = Split(reference);
  std::optional<std::string_view> scheme = base.scheme;
  std::optional<std::string_view> authority = base.authority;
  std::optional<std::string_view> query = r.query;
  std::string path;
  // Cases are tried in this order: a reference scheme replaces everything but the query and
  // fragment, and an authority replaces the base's authority. An empty path keeps the base path,
  // and its query unless the reference brings one. An absolute path stands as given; any other
  // path is read from the base's folder. The fragment always comes from the reference.
  if (r.scheme) {
    scheme = r.scheme;
    authority = r.authority;
    path = RemoveDotSegments(r.path);
  } else if (r.authority) {
    authority = r.authority;
    path = RemoveDotSegments(r.path);
  } else if (r.path.empty()) {
    path = std::string(base.path);
    if (!r.query) query = base.query;
  } else if (r.path.starts_with('/')) {
    path = RemoveDotSegments(r.path);
  } else {
    path = RemoveDotSegments(Merge(base, r.path));
  }

  std::string resolved;
  if (scheme) resolved.append(*scheme).push_back(':');
  if (authority) resolved.append("//").append(*authority);
  resolved.append(path);
  if (query) resolved.append("?").append(*query);
  if (r.fragment) resolved.append("#").append(*r.fragment);
  return resolved;
}

std::string AddressHost(std::string_view address) {
  const std::size_t slashes = address.find("//");
  if (slashes == std::string_view::npos) return {};
  std::string_view authority = address.substr(slashes + 2);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  authority = authority.substr(0, authority.find(':'));
  return AsciiLower(authority);
}

}  // namespace trawlbox
