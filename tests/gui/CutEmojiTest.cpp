// A shop that cuts its texts to a number of UTF-16 code units can leave half an emoji (a lone
// surrogate) in the page. The real engine serialises it as an escape no strict parser takes;
// the host turns it into the replacement character U+FFFD, so the comment page and the product
// are still saved, with every whole emoji as it was. Runs under Xvfb.

#include <gtest/gtest.h>

#include "app/browser/WebKitBrowserHost.h"
#include "capture/CommentCapture.h"
#include "capture/ProductRecord.h"
#include "capture/shops/EmbeddedScripts.h"
#include "capture/shops/ShopRegistry.h"
#include "tests/gui/BrowserTestView.h"
#include "tests/gui/LoopbackSite.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using testing::BrowserTestView;
using testing::LoopbackSite;
using testing::NavigateAndWait;
using testing::RunScriptAndWait;

// A Weidian page whose second comment and whose title are cut after the first half of an
// emoji by the page's own script, as the shop cuts them to a fixed length.
constexpr const char* kPage = R"(<!doctype html><meta charset="utf-8"><title>weidian</title>
<script>
weidian_sku_config = {status: {code: 0}, result: {itemId: 5123456789,
  itemTitle: "手工皂🧼🧼".substring(0, 6)}};
weidian_item_config = {status: {code: 1}};
</script>
<div class="shop-toggle-header-name">小店</div>
<div class="c-comment comment-item">花**友 好用😀</div>
<div class="c-comment comment-item" id="cut"></div>
<div class="c-comment comment-item">第三条 🧣</div>
<script>document.getElementById("cut").textContent = "很香🌹🌹".substring(0, 5) + "完";</script>
)";

class CutEmojiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Serve("/item.html", {"text/html; charset=utf-8", kPage});
    ASSERT_TRUE(NavigateAndWait(host_, site_.Address("/item.html")));
  }

  ScriptResult Run(ScriptKind kind) {
    const std::optional<ScriptResult> result =
        RunScriptAndWait(host_, std::string(EmbeddedScriptText(ShopSite::Weidian, kind)));
    EXPECT_TRUE(result);
    return result.value_or(ScriptResult{});
  }

  LoopbackSite site_;
  BrowserTestView window_;
  WebKitBrowserHost host_{window_.View()};
};

TEST_F(CutEmojiTest, TheCommentFileHasTheReplacementCharacterWhereTheEmojiWasCut) {
  const ScriptResult result = Run(ScriptKind::Comments);
  ASSERT_EQ(result.errorCode, 0u);
  test::TempDir saveLocation;
  const CaptureOutcome outcome = SaveCommentPage(result, SaveSettings{saveLocation.Path(), ""});

  EXPECT_EQ(outcome.kind, OutcomeKind::Completed);
  EXPECT_EQ(outcome.message.text, kCommentsDoneText);
  EXPECT_EQ(test::ReadFileBytes(saveLocation / "评论/评论.txt"),
            "第1条评论：\n花**友 好用😀\n\n"
            "第2条评论：\n很香🌹\xEF\xBF\xBD完\n\n"
            "第3条评论：\n第三条 🧣\n\n");
}

TEST_F(CutEmojiTest, TheProductTitleHasTheReplacementCharacterWhereTheEmojiWasCut) {
  const ParsedProduct parsed = ParseProductResult(Run(ScriptKind::Product));
  ASSERT_TRUE(parsed.record) << parsed.refusal.text;
  EXPECT_EQ(parsed.record->Text(product_field::kTitle), "手工皂🧼\xEF\xBF\xBD");
  EXPECT_EQ(parsed.record->Text(product_field::kItemId), "5123456789");
}

}  // namespace
}  // namespace trawlbox
