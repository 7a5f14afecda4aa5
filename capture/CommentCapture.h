// Saving the buyer comments a page shows, one page of comments per file.
#pragma once

#include <string>

#include "base/MessageBox.h"
#include "capture/CaptureFolder.h"
#include "capture/CaptureOutcome.h"
#include "capture/ProductRecord.h"

namespace trawlbox {

// The message that ends a comment capture that saved its page.
inline constexpr const char* kCommentsDoneText = "采集评论完毕";

// Name of the file for one comment page: "评论.txt", or "评论_第<page>页.txt" when the page
// text is not empty. The page text comes from the shop's page, so it goes through the same
// name rule as every other page-supplied name and can never leave the comment folder.
std::string CommentFileName(std::string_view pageNo);

// The bytes of a comment file: for comment n (from 1) the line "第n条评论：", then the
// comment's text exactly as given and two line feeds.
std::string CommentFileContent(const std::vector<std::string>& comments);

// Whether a comment page's JSON record is written beside its text file, and what it names.
struct CommentRecordRequest {
  bool write = false;
  std::string pageAddress;
  ShopSite site = ShopSite::Unsupported;
};

// Saves the comment page a comment script returned into <product folder>/评论/ (with `json`
// asking for it, its record beside it: "评论_第2页.json" beside "评论_第2页.txt") and returns
// how it went, with the message the person is told: completed ("采集评论完毕"), or refused.
// Runs on the UI thread; keeps no state between runs.
CaptureOutcome SaveCommentPage(const ScriptResult& result, const SaveSettings& settings,
                               const CommentRecordRequest& json = {});

}  // namespace trawlbox
