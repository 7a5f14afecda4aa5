#include <cstdio>

int main() {
  std::fprintf(stderr,
               "Trawlbox: the program's window is not built yet. The capture core and its "
               "tests are built; run scripts/test.sh to run them.\n");
  return 1;
}
