// The entry of the window tests: GTK is initialised on the main thread before any test runs.
// The tests run under Xvfb (xvfb-run -a).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "app/gtk/InterfaceLanguage.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  // Listing the tests (the build does it to register them) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run the window tests under xvfb-run -a\n");
    return 1;
  }
  // The windows are tested as the program shows them.
  trawlbox::InterfaceLanguage::Install();
  return RUN_ALL_TESTS();
}
