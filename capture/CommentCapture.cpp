// Saving the buyer comments a page shows, one page of comments per file.
#include "capture/CommentCapture.h"

#include <chrono>

#include "base/FileWriting.h"
#include "base/PathNames.h"
#include "capture/FailureReport.h"
#include "capture/ProductJson.h"

namespace trawlbox {
namespace {

// The same warning is used when the script returned nothing and when the page's comment list
// turned out empty.
constexpr const char* kNoComments = "未加载评论";

// An empty string is returned for a batch that is not an object, a missing member or a member that
// is not text. Later steps then get an empty id, title or page number instead of an exception.
std::string StringMember(const nlohmann::json& value, const char* name) {
  if (!value.is_object()) return {};
  const auto it = value.find(name);
  return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// For example, an empty page text gives "评论.txt", and "2" gives "评论_第2页.txt".
std::string CommentFileName(std::string_view pageNo) {
  if (pageNo.empty()) return "评论.txt";
  return "评论_第" + SafeNameFromPageText(pageNo) + "页.txt";
}

// For example, {"好", "差"} gives "第1条评论：\n好\n\n第2条评论：\n差\n\n". An empty list gives an empty file.
std::string CommentFileContent(const std::vector<std::string>& comments) {
  std::string content;
  for (std::size_t i = 0; i < comments.size(); ++i) {
    content += "第" + std::to_string(i + 1) + "条评论：\n";
    content += comments[i];
    content += "\n\n";
  }
  return content;
}

CaptureOutcome SaveCommentPage(const ScriptResult& result, const SaveSettings& settings,
                               const CommentRecordRequest& json) {
  CaptureOutcome outcome;
  // The outcome starts as refused, so each early return through `refuse` only sets the code and
  // message. It is flipped to Completed only at the very end.
  outcome.kind = OutcomeKind::Refused;
  const auto refuse = [&outcome](RefusalCode code, Message message) {
    outcome.refusal = code;
    outcome.message = std::move(message);
    return outcome;
  };
  if (result.errorCode != 0) {
    return refuse(
        RefusalCode::CommentsNotRead,
        Message{FormatFailureText(kScriptFailedText, result.errorCode, result.errorDescription), "",
                MessageIcon::Error});
  }
  // An empty or "null" answer is a warning that there are no comments, not an error, and no folder
  // is made for it.
  if (result.json.empty() || result.json == "null") {
    return refuse(RefusalCode::NoComments, Message{kNoComments, kHintTitle, MessageIcon::Warning});
  }
  // This refusal carries an empty message, unlike the parse failure below, which shows the
  // parser's text.
  if (!IsBoundedJson(result.json)) return refuse(RefusalCode::CommentsNotRead, Message{});
  nlohmann::json batch;
  try {
    batch = nlohmann::json::parse(result.json);
  } catch (const nlohmann::json::exception& error) {
    return refuse(RefusalCode::CommentsNotRead,
                  Message{error.what(), kHintTitle, MessageIcon::Error});
  }

  std::string folderName;
  // Without a rule, the folder name stays empty and the batch is not consulted for it.
  if (!settings.subfolderRule.empty()) {
    folderName = BuildFolderName(settings.subfolderRule, StringMember(batch, "itemId"),
                                 StringMember(batch, "title"), StringMember(batch, "shopName"));
  }
  KeptMessage kept;
  const auto productFolder = CreateCaptureFolder(settings.saveLocation, folderName, kept);
  // The refusal shows whatever message CreateCaptureFolder kept while failing.
  if (!productFolder) return refuse(RefusalCode::FolderNotCreated, kept.kept);
  outcome.folder = *productFolder;
  outcome.productId = StringMember(batch, "itemId");
  outcome.title = StringMember(batch, "title");
  const std::string commentFolder = JoinPath(*productFolder, "评论");
  CreateDirectoryLevel(commentFolder);
  const std::string fileName = CommentFileName(StringMember(batch, "pageNo"));
  const std::string path = JoinPath(commentFolder, fileName);

  // Entries that are not texts cannot come from our scripts; should one appear it is written
  // as an empty comment so the numbering still matches the page.
  std::vector<std::string> comments;
  const bool hasList =
      batch.is_object() && batch.contains("comments") && batch["comments"].is_array();
  if (hasList) {
    for (const nlohmann::json& entry : batch["comments"]) {
      comments.push_back(entry.is_string() ? entry.get<std::string>() : std::string());
    }
  }

  // The file and the folder entries that lead to it are on the disk before the capture
  // counts as done.
  if (!ReplaceFileContent(path, CommentFileContent(comments))) {
    return refuse(RefusalCode::CommentsNotSaved,
                  Message{path + " 文件写入失败！", kHintTitle, MessageIcon::Error});
  }
  // A record is written only when asked for and when the page had comments. An empty page still
  // gets its text file but no record.
  if (json.write && !comments.empty()) {
    // "评论_第2页.txt" has its record in "评论_第2页.json".
    const std::string recordPath = path.substr(0, path.size() - 4) + ".json";
    CommentJsonSource source{json.pageAddress,
                             json.site,
                             outcome.productId,
                             outcome.title,
                             StringMember(batch, "pageNo"),
                             "评论/" + fileName,
                             comments,
                             std::chrono::system_clock::now()};
    if (!ReplaceFileContent(recordPath, RecordText(CommentJson(source)))) {
      return refuse(RefusalCode::CommentsNotSaved,
                    Message{recordPath + " 文件写入失败！", kHintTitle, MessageIcon::Error});
    }
    outcome.recordFile = recordPath;
  }
  // This failure reports the text file's path even when the record was written and only a folder
  // sync failed.
  if (!SyncFolder(commentFolder) || !SyncFolder(*productFolder) ||
      !SyncFolder(settings.saveLocation)) {
    return refuse(RefusalCode::CommentsNotSaved,
                  Message{path + " 文件写入失败！", kHintTitle, MessageIcon::Error});
  }
  // An empty list is refused only after its empty file has been written and synced, so that file
  // stays on disk.
  if (comments.empty()) {
    return refuse(RefusalCode::NoComments, Message{kNoComments, kHintTitle, MessageIcon::Warning});
  }
  outcome.kind = OutcomeKind::Completed;
  outcome.message = Message{kCommentsDoneText, kHintTitle, MessageIcon::Information};
  return outcome;
}

}  // namespace trawlbox
