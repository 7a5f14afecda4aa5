/*
 * A table test for ComputeTotalCount, the number of steps reported for a product record under the
 * chosen categories. The cases show a base of 2, plus one each for main video and spec parameters
 * when chosen. Each entry of a chosen picture or video array adds one, null entries included. A
 * value that is not an array, or a record that is not an object, adds nothing.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "capture/TotalCount.h"

namespace trawlbox {
namespace {

// Sets all five category flags, for the cases where everything counts.
CaptureOptions AllCategories() {
  CaptureOptions options;
  options.mainPictures = options.skuPictures = options.detailPictures = true;
  options.mainVideo = options.specParameters = true;
  return options;
}

struct CountCase {
  const char* name;
  const char* record;
  CaptureOptions options;
  int total;
};

// Test names and failure reports show the case by its name.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class ComputeTotalCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(ComputeTotalCountTest, CountsTheStepsTheWorkerReports) {
  // Parsed whatever its shape; the NotAnObject case passes an array here.
  ProductRecord record(nlohmann::json::parse(GetParam().record));
  EXPECT_EQ(ComputeTotalCount(record, GetParam().options), GetParam().total);
}

// Takes a pointer to one bool member, so a case can name the single category it chooses.
CaptureOptions Only(bool CaptureOptions::*flag) {
  CaptureOptions options;
  options.*flag = true;
  return options;
}

// "Everything" adds up as 2 + 2 main + 1 SKU + 1 detail picture + 1 detail video + 1 video + 1
// parameters = 9. In the video case, detailTextes has two entries yet parameters still add only
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeTotalCountTest,
    testing::Values(
        CountCase{"EmptyRecordNoCategories", "{}", {}, 2},
        CountCase{"EmptyRecordAllCategories", "{}", AllCategories(), 4},
        CountCase{"NotAnObject", "[1,2]", AllCategories(), 4},
        CountCase{"MainPicturesCounted", R"({"mainPics":["a","b","c"]})",
                  Only(&CaptureOptions::mainPictures), 5},
        CountCase{"MainPicturesNotChosen", R"({"mainPics":["a","b","c"]})",
                  Only(&CaptureOptions::skuPictures), 2},
        CountCase{"MainPicturesAsStringIsMissing", R"({"mainPics":"a"})",
                  Only(&CaptureOptions::mainPictures), 2},
        CountCase{"NullEntriesKeepTheirPlace", R"({"skuPicThumbnails":["a",null]})",
                  Only(&CaptureOptions::skuPictures), 4},
        CountCase{"DetailPicturesAndVideos", R"({"detailPics":["a"],"detailVideos":["v","w"]})",
                  Only(&CaptureOptions::detailPictures), 5},
        CountCase{"VideoAndParametersAlwaysOneEach",
                  R"({"descVideoSrc":"v","detailTextes":["x","y"]})",
                  [] {
                    CaptureOptions o;
                    o.mainVideo = o.specParameters = true;
                    return o;
                  }(),
                  4},
        CountCase{
            "Everything",
            R"({"mainPics":["a","b"],"skuPicThumbnails":["s"],"skuNames":["n"],"detailPics":["d"],"detailVideos":["v"]})",
            AllCategories(), 9}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trawlbox
