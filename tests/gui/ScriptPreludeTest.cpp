// The text helpers every extraction script shares (capture/shops/scripts/prelude.js), run by the
// real WebKitGTK view in a small page: each case evaluates one expression after the prelude
// and compares its JSON value. Runs under Xvfb.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/browser/WebKitBrowserHost.h"
#include "tests/gui/BrowserTestView.h"
#include "tests/gui/LoopbackSite.h"

namespace trawlbox {
namespace {

using testing::BrowserTestView;
using testing::LoopbackSite;
using testing::NavigateAndWait;
using testing::RunScriptAndWait;

// The expected text is parsed as JSON and compared as a value, so its spacing need not match the
// script's output.
struct HelperCase {
  const char* name;
  const char* expression;  // evaluated after the prelude, in the page below
  const char* expected;    // its JSON value
};

// The page the expressions may read: pictures as lazily loading pages write them.
constexpr const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8"></head><body>
<img id="lazy" src="https://cdn.example/grey-pixel.gif" data-src="//cdn.example/real.jpg">
<img id="lazyData" src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" data-lazy-src="https://cdn.example/l.jpg">
<img id="dynamic" src="data:image/gif;base64,R0lGODlhAQABAAAAACw="
  data-a-dynamic-image='{"https://cdn.example/s.jpg":[100,100],"https://cdn.example/b.jpg":[500,400],"https://cdn.example/m.jpg":[300,300]}'>
<img id="plain" src="//cdn.example/plain.jpg">
<img id="placeholderOnly" src="data:image/png;base64,iVBORw0KGgo=">
<img id="brokenDynamic" data-a-dynamic-image="{not json" src="https://cdn.example/s2.jpg">
</body></html>)";

// Several cases put a few calls in one array so that one page load checks several inputs. Results
// that have no JSON value are compared with `=== undefined` inside the expression, which yields a
// boolean. `JsonAfterMarker` expects `jsonAfter` to take the whole array after the marker, without
// ending at the "]}" inside the quoted string.
const HelperCase kCases[] = {
    {"EntitiesDecoded",
     R"(trawlbox.shownPageText('23.6&#34;x35.4&#34; 6.9&#39;&#39; &amp; Edi&ccedil;&atilde;o'))",
     R"("23.6\"x35.4\" 6.9'' & Edição")"},
    {"DirectionMarksAndPaddingTrimmed",
     "trawlbox.shownPageText('\\n  \\u200EBrand\\u200F : \\u200EWMF\\u200E  ')",
     R"("Brand : WMF")"},
    {"MarkupInTextStaysText", "trawlbox.shownPageText('<b>bold</b> &lt;i&gt;')",
     R"("<b>bold</b> <i>")"},
    {"NotTextUnchanged", "[trawlbox.shownPageText(null), trawlbox.shownPageText(5)]", "[null, 5]"},
    {"ElementTextKeepsItsAmpersands", "trawlbox.withoutDirectionMarks(' \\u200FA &amp; B\\u200E ')",
     R"("A &amp; B")"},
    {"ProtocolRelativeMadeWhole",
     "[trawlbox.wholeAddress('//m.example/a.jpg'), trawlbox.wholeAddress('http://x/a'),"
     " trawlbox.wholeAddress('https://x/a'), trawlbox.wholeAddress(null)]",
     R"(["https://m.example/a.jpg", "http://x/a", "https://x/a", null])"},
    {"PlaceholderAddresses",
     "[trawlbox.isPlaceholderAddress('data:image/gif;base64,R0l'),"
     " trawlbox.isPlaceholderAddress(' DATA:x'), trawlbox.isPlaceholderAddress(''),"
     " trawlbox.isPlaceholderAddress(null), trawlbox.isPlaceholderAddress('https://x/a.jpg')]",
     "[true, true, true, true, false]"},
    {"LazyPictureTakesDataSrc", "trawlbox.pictureAddress(document.getElementById('lazy'))",
     R"("https://cdn.example/real.jpg")"},
    {"DataPlaceholderTakesDataLazySrc",
     "trawlbox.pictureAddress(document.getElementById('lazyData'))",
     R"("https://cdn.example/l.jpg")"},
    {"DynamicImageTakesTheLargest", "trawlbox.pictureAddress(document.getElementById('dynamic'))",
     R"("https://cdn.example/b.jpg")"},
    {"PlainPictureTakesSrc", "trawlbox.pictureAddress(document.getElementById('plain'))",
     R"("https://cdn.example/plain.jpg")"},
    {"PlaceholderOnlyGivesNothing",
     "trawlbox.pictureAddress(document.getElementById('placeholderOnly')) === undefined", "true"},
    {"UnreadableDynamicImageFallsBackToSrc",
     "trawlbox.pictureAddress(document.getElementById('brokenDynamic'))",
     R"("https://cdn.example/s2.jpg")"},
    {"JsonAfterMarker",
     R"(trawlbox.jsonAfter("var d = {'initial': [{\"a\":\"x]}\\\"\"}, 2], 'next': 1}", "'initial':"))",
     R"([{"a": "x]}\""}, 2])"},
    {"JsonAfterMissingMarkerOrBrokenValue",
     R"([trawlbox.jsonAfter("abc", "'initial':") === undefined,
         trawlbox.jsonAfter("'initial': [1, 2", "'initial':") === undefined,
         trawlbox.jsonAfter("'initial': 7", "'initial':") === undefined,
         trawlbox.jsonAfter(null, "x") === undefined])",
     "[true, true, true, true]"},
    {"DistinctKeepsFirstOfEach", "trawlbox.distinct(['a', 'b', 'a', null, 'c', 'b'])",
     R"(["a", "b", "c"])"},
};

// Test names and failure reports show the case by its name.
void PrintTo(const HelperCase& c, std::ostream* out) { *out << c.name; }

// The prelude is read from the source tree. A missing file reads as an empty string, and the test
// rejects that before running any expression.
std::string Prelude() {
  std::ifstream in(std::string(TRAWLBOX_SOURCE_DIR) + "/capture/shops/scripts/prelude.js");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ScriptPreludeTest : public testing::PageInViewTest<::testing::TestWithParam<HelperCase>> {};

TEST_P(ScriptPreludeTest, GivesTheExpectedValue) {
  const HelperCase& c = GetParam();
  const std::string prelude = Prelude();
  ASSERT_FALSE(prelude.empty());
  // Each case serves and loads the page afresh, and the navigation is awaited so that
  // `getElementById` finds the pictures.
  site_.Serve("/page.html", {"text/html; charset=utf-8", kPage});
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/page.html")));
  const std::optional<ScriptResult> result =
      RunScriptAndWait(*host_, prelude + "\n(" + c.expression + ");");
  ASSERT_TRUE(result.has_value());
  // A nonzero code means the script failed, and the JSON it gave is printed.
  ASSERT_EQ(result->errorCode, 0) << result->json;
  // Parsing without exceptions turns text that is not JSON into a discarded value, which is then
  // reported together with the raw text.
  const nlohmann::json actual = nlohmann::json::parse(result->json, nullptr, false);
  ASSERT_FALSE(actual.is_discarded()) << result->json;
  EXPECT_EQ(actual, nlohmann::json::parse(c.expected)) << result->json;
}

INSTANTIATE_TEST_SUITE_P(PreludeHelpers, ScriptPreludeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HelperCase>& info) {
                           // The case name becomes the test's name after the suite prefix.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace trawlbox
