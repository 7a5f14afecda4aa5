// Build-time tool: makes the start page from its template and the shop registry.
// Usage: start_page_generator <template> <page>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tools/StartPage.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <template> <page>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream pageTemplate;
  pageTemplate << in.rdbuf();
  // A template that cannot be opened leaves the stream failed, so it is caught here.
  if (!in) {
    std::fprintf(stderr, "%s: cannot read the template %s\n", argv[0], argv[1]);
    return 1;
  }
  const std::optional<std::string> page = trawlbox::FillStartPage(pageTemplate.str());
  if (!page) {
    std::fprintf(stderr, "%s: %s must hold %s exactly once\n", argv[0], argv[1],
                 std::string(trawlbox::kShopListMarker).c_str());
    return 1;
  }
  // The page goes to a sibling .tmp file first and is renamed into place, so the target never
  // holds a partly written page.
  const std::string temporary = std::string(argv[2]) + ".tmp";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out << *page;
  // Closing before the check makes flush errors show up in the stream state.
  out.close();
  if (!out || std::rename(temporary.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    // Any failure removes the temporary file.
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
