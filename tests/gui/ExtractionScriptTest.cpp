// The extraction scripts run through the real browser host in small pages of their own, for
// what an end-to-end capture cannot tell apart: a member that is absent, null, 0 or the text
// "undefined", a script that throws, an event the page receives. Each case is a page under
// tests/gui/script_pages/ (<case>.html) and the script's expected result (<case>.json). The
// script run is the text the program embeds: the shared prelude, the shop's shared file and
// the script.
// Runs under Xvfb.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/browser/WebKitBrowserHost.h"
#include "capture/shops/EmbeddedScripts.h"
#include "capture/shops/ShopRegistry.h"
#include "tests/gui/BrowserTestView.h"
#include "tests/gui/LoopbackSite.h"

namespace trawlbox {
namespace {

using testing::BrowserTestView;
using testing::LoopbackSite;
using testing::NavigateAndWait;
using testing::RunScriptAndWait;
using testing::RunUntil;

// A QR code drawn on a canvas comes back as a JPEG data address whose bytes are the encoder's;
// results compare with this text in its place.
constexpr std::string_view kJpegDataPrefix = "data:image/jpeg;base64,";
constexpr std::string_view kJpegDataStandIn = "<JPEG data address>";

struct ScriptCase {
  std::string name;  // the page and expected result: script_pages/<name>.html and .json
  ShopSite site;
  ScriptKind kind;
  // Optional: a script whose result becomes this JSON some time after the extraction script
  // ran (the page's own record of what happened to it).
  std::string later = "";
  std::string laterJson = "";
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

const ScriptCase kCases[] = {
    // Taobao: a src attribute that does not begin with "http" skips the picture, even with a
    // data-src; a missing item id is the text "undefined"; a variant without picture is null.
    {"taobao_product_detail_pictures", ShopSite::Taobao, ScriptKind::Product},
    // Tmall: everything the page and its data offer, the QR picture drawn, the pointer
    // entering the QR toolkit and leaving it 800 ms later.
    {"tmall_product_whole", ShopSite::Tmall, ScriptKind::Product, "pointerLog",
     R"(["mouseenter bubbles cancelable window","mouseleave bubbles cancelable window"])"},
    // An empty video list in the data and no player: no main video, and no throw.
    {"tmall_product_empty_video_list", ShopSite::Tmall, ScriptKind::Product, "pointerLog",
     R"(["mouseenter bubbles cancelable window","mouseleave bubbles cancelable window"])"},
    // A page without the QR toolkit is no product page: the script throws.
    {"tmall_product_without_toolkit", ShopSite::Tmall, ScriptKind::Product},
    // A QR picture of another origin: export is refused and the member is absent.
    {"tmall_qrcode_other_origin", ShopSite::Tmall, ScriptKind::QrCode},
    {"tmall_qrcode_same_origin", ShopSite::Tmall, ScriptKind::QrCode},
    {"tmall_qrcode_without_picture", ShopSite::Tmall, ScriptKind::QrCode},
    // Page number 0 stays the number 0 (and names no file); comments keep page order.
    {"tmall_comments_page_zero", ShopSite::Tmall, ScriptKind::Comments},
    // No comment list request seen yet: the script throws.
    {"tmall_comments_without_request", ShopSite::Tmall, ScriptKind::Comments},
    {"weidian_product_variants", ShopSite::Weidian, ScriptKind::Product},
    {"weidian_comments", ShopSite::Weidian, ScriptKind::Comments},
    {"jd_product_fallbacks", ShopSite::JD, ScriptKind::Product},
    // A user column of two lines becomes one line, its texts four blanks apart.
    {"jd_comments_user_column", ShopSite::JD, ScriptKind::Comments},
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReplaceAll(std::string text, std::string_view from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Puts the stand-in in place of every JPEG data address of the result.
void StandInForJpegData(nlohmann::json& value) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text.starts_with(kJpegDataPrefix) && text.size() > kJpegDataPrefix.size()) {
      value = kJpegDataStandIn;
    }
  } else if (value.is_structured()) {
    for (auto& member : value) StandInForJpegData(member);
  }
}

class ExtractionScriptTest : public ::testing::TestWithParam<ScriptCase> {
 protected:
  static std::string PagePath(const std::string& name, const std::string& extension) {
    return std::string(TRAWLBOX_SOURCE_DIR) + "/tests/gui/script_pages/" + name + extension;
  }

  LoopbackSite site_;
  LoopbackSite otherOrigin_;  // another port: another origin
  BrowserTestView window_;
  WebKitBrowserHost host_{window_.View()};
};

TEST_P(ExtractionScriptTest, GivesTheExpectedResult) {
  const ScriptCase& c = GetParam();
  const std::string page = ReadFile(PagePath(c.name, ".html"));
  const std::string expectedText = ReadFile(PagePath(c.name, ".json"));
  ASSERT_FALSE(page.empty()) << PagePath(c.name, ".html");
  ASSERT_FALSE(expectedText.empty()) << PagePath(c.name, ".json");
  const std::string qrPicture =
      ReadFile(std::string(TRAWLBOX_SOURCE_DIR) + "/tests/e2e/fixtures/detail.tmall.com/qr.png");
  site_.Serve("/qr.png", {"image/png", qrPicture});
  otherOrigin_.Serve("/qr.png", {"image/png", qrPicture});
  site_.Serve("/page.html", {"text/html; charset=utf-8",
                             ReplaceAll(page, "@OTHER_ORIGIN@", otherOrigin_.Origin())});
  ASSERT_TRUE(NavigateAndWait(host_, site_.Address("/page.html")));

  const std::string_view script = EmbeddedScriptText(c.site, c.kind);
  ASSERT_FALSE(script.empty()) << c.name;
  const std::optional<ScriptResult> result = RunScriptAndWait(host_, std::string(script));
  ASSERT_TRUE(result);
  ASSERT_EQ(result->errorCode, 0u);
  nlohmann::json actual = nlohmann::json::parse(result->json, nullptr, false);
  ASSERT_FALSE(actual.is_discarded()) << result->json;
  StandInForJpegData(actual);
  // Objects compare as values: member order is the engine's, absent and null differ.
  EXPECT_EQ(actual, nlohmann::json::parse(expectedText)) << actual.dump(2, ' ', false);

  if (!c.later.empty()) {
    const nlohmann::json expected = nlohmann::json::parse(c.laterJson);
    std::string seen;
    EXPECT_TRUE(RunUntil([&] {
      const std::optional<ScriptResult> now = RunScriptAndWait(host_, c.later);
      seen = now ? now->json : "<no completion>";
      return nlohmann::json::parse(seen, nullptr, false) == expected;
    })) << c.later
        << " gave " << seen;
  }
}

INSTANTIATE_TEST_SUITE_P(ScriptPages, ExtractionScriptTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace trawlbox
