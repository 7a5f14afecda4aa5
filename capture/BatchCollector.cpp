#include "capture/BatchCollector.h"

#include <filesystem>

#include "capture/CommentCapture.h"
#include "capture/ProductRecord.h"
#include "capture/ShopSite.h"

namespace trawlbox {
namespace {

constexpr int kPollMs = 1000;
constexpr int kBusyPollMs = 200;

int CountFiles(const std::string& folder) {
  std::error_code error;
  int count = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) ++count;
  }
  return count;
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

BatchCollector::BatchCollector(BatchCollectorPorts ports, CollectOptions options,
                               const ScriptTable& scripts)
    : ports_(std::move(ports)),
      options_(std::move(options)),
      scripts_(scripts),
      self_(std::make_shared<BatchCollector*>(this)) {
  std::weak_ptr<BatchCollector*> weak = self_;
  completedHandler_ = ports_.browser.AddNavigationCompletedHandler([weak](bool) {
    if (auto self = weak.lock(); self && *self) (*self)->loaded_ = true;
  });
}

BatchCollector::~BatchCollector() {
  *self_ = nullptr;
  ports_.browser.RemoveHandler(completedHandler_);
}

void BatchCollector::Start() {
  ApplyOptionsToPanel();
  index_ = 0;
  Next();
}

void BatchCollector::ApplyOptionsToPanel() {
  if (options_.saveLocation) ports_.panel.SetSaveLocationText(*options_.saveLocation);
  if (options_.subfolderRule) {
    ports_.panel.SetSubfolderChecked(!options_.subfolderRule->empty());
    if (!options_.subfolderRule->empty()) ports_.panel.SetRuleText(*options_.subfolderRule);
  }
  if (options_.categories) {
    for (int i = 0; i < kCategoryCount; ++i) {
      ports_.panel.SetCategoryChecked(i, (*options_.categories)[static_cast<std::size_t>(i)]);
    }
  }
}

void BatchCollector::Print(const std::string& text) { ports_.print(text); }

void BatchCollector::Next() {
  if (index_ >= options_.addresses.size()) {
    PrintSummary();
    return;
  }
  const std::string& address = options_.addresses[index_];
  {
    std::lock_guard lock(mutex_);
    currentAddress_ = address;
    outcomes_.push_back(Outcome{address});
    downloading_ = false;
    lastMessage_.clear();
    completedMessage_ = false;
  }
  ++generation_;
  loaded_ = false;
  commandRan_ = false;
  workerStarted_ = false;
  waitedMs_ = 0;
  Print(address + ": opening");
  if (!ports_.browser.Navigate(address)) {
    std::lock_guard lock(mutex_);
    outcomes_.back().refusal = "not a valid page address";
    Print(address + ": " + outcomes_.back().refusal);
    ++index_;
    const std::uint64_t generation = generation_;
    ports_.schedule(0, [weak = std::weak_ptr(self_), generation] {
      if (auto self = weak.lock(); self && *self && (*self)->generation_ == generation) {
        (*self)->Next();
      }
    });
    return;
  }
  const std::uint64_t generation = generation_;
  ports_.schedule(kPollMs, [weak = std::weak_ptr(self_), generation] {
    if (auto self = weak.lock(); self && *self) (*self)->Poll(generation);
  });
}

void BatchCollector::Poll(std::uint64_t generation) {
  if (generation != generation_ || commandRan_) return;
  waitedMs_ += kPollMs;
  const auto again = [this, generation] {
    if (waitedMs_ >= options_.timeoutSeconds * 1000) {
      Print(options_.addresses[index_] + ": the page was not ready after " +
            std::to_string(options_.timeoutSeconds) + " s; trying it as it is");
      RunCommand(generation);
      return;
    }
    ports_.schedule(kPollMs, [weak = std::weak_ptr(self_), generation] {
      if (auto self = weak.lock(); self && *self) (*self)->Poll(generation);
    });
  };
  if (!loaded_) {
    again();
    return;
  }
  const ShopSite site = ClassifyAddress(ports_.browser.DocumentAddress());
  if (site == ShopSite::Unsupported) {
    RunCommand(generation);  // the command itself says why the page is refused
    return;
  }
  const int script =
      options_.kind == CollectKind::Product ? ProductScriptId(site) : CommentScriptId(site);
  ports_.browser.RunScript(
      scripts_.Text(script), [weak = std::weak_ptr(self_), generation, again](ScriptResult result) {
        auto self = weak.lock();
        if (!self || !*self || (*self)->generation_ != generation || (*self)->commandRan_) return;
        if (result.errorCode == 0 && IsUsableScriptResult(result.json)) {
          (*self)->RunCommand(generation);
        } else {
          again();
        }
      });
}

void BatchCollector::RunCommand(std::uint64_t generation) {
  if (generation != generation_ || commandRan_) return;
  commandRan_ = true;
  if (options_.kind == CollectKind::Comments) {
    ports_.collectComments([weak = std::weak_ptr(self_), generation] {
      if (auto self = weak.lock(); self && *self && (*self)->generation_ == generation) {
        (*self)->EndAddress();
      }
    });
    return;
  }
  ports_.collectProduct();
  WatchProduct(generation);
}

void BatchCollector::WatchProduct(std::uint64_t generation) {
  if (generation != generation_) return;
  // Refused before a worker started: the busy flag is clear again. Once a worker runs, its
  // end is reported by OnWorkerEnded.
  if (!workerStarted_ && !ports_.busy->load()) {
    EndAddress();
    return;
  }
  if (workerStarted_) return;
  ports_.schedule(kBusyPollMs, [weak = std::weak_ptr(self_), generation] {
    if (auto self = weak.lock(); self && *self) (*self)->WatchProduct(generation);
  });
}

void BatchCollector::OnCaptureStarted(const std::string& folder) {
  workerStarted_ = true;
  std::lock_guard lock(mutex_);
  if (outcomes_.empty()) return;
  outcomes_.back().folder = folder;
  downloading_ = true;
}

void BatchCollector::OnWorkerEnded() {
  if (!workerStarted_) return;
  EndAddress();
}

MessageAnswer BatchCollector::Show(const Message& message) {
  std::string line;
  {
    std::lock_guard lock(mutex_);
    line = (currentAddress_.empty() ? std::string("trawlbox") : currentAddress_) + ": [" +
           message.title + "] " + OneLine(message.text);
    if (!outcomes_.empty()) {
      Outcome& outcome = outcomes_.back();
      if (message.icon == MessageIcon::Information &&
          (message.text == kProductDoneText || message.text == kCommentsDoneText)) {
        completedMessage_ = true;
      } else if (downloading_) {
        ++outcome.failedItems;  // every other message of a running download is a failed item
      } else {
        lastMessage_ = message.text;
      }
    }
  }
  ports_.print(line);
  // Questions get the answer that keeps the capture going.
  return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

void BatchCollector::ConsoleProgress::ReportProgress(int done, int total) {
  std::string address;
  {
    std::lock_guard lock(owner_.mutex_);
    address = owner_.currentAddress_;
  }
  const int percent = total > 0 ? done * 100 / total : 100;
  owner_.ports_.print(address + ": " + std::to_string(percent) + "% (item " + std::to_string(done) +
                      " of " + std::to_string(total) + ")");
}

void BatchCollector::EndAddress() {
  {
    std::lock_guard lock(mutex_);
    Outcome& outcome = outcomes_.back();
    outcome.captured = completedMessage_;
    if (!outcome.folder.empty()) outcome.filesWritten = CountFiles(outcome.folder);
    if (!completedMessage_ && outcome.refusal.empty()) {
      outcome.refusal = lastMessage_.empty() ? "the capture did not finish" : lastMessage_;
    }
    if (options_.kind == CollectKind::Comments && completedMessage_) outcome.refusal.clear();
    downloading_ = false;
  }
  ++index_;
  ++generation_;
  const std::uint64_t generation = generation_;
  // The next page is opened from the main loop, not from inside the capture's own call.
  ports_.schedule(0, [weak = std::weak_ptr(self_), generation] {
    if (auto self = weak.lock(); self && *self && (*self)->generation_ == generation) {
      (*self)->Next();
    }
  });
}

void BatchCollector::PrintSummary() {
  bool allGood = true;
  Print("Summary:");
  for (const Outcome& outcome : outcomes_) {
    Print("  " + outcome.address);
    if (outcome.captured) {
      if (!outcome.folder.empty()) {
        Print("    folder: " + outcome.folder);
        Print("    files written: " + std::to_string(outcome.filesWritten));
      }
      Print("    failed items: " + std::to_string(outcome.failedItems));
      if (outcome.failedItems > 0) allGood = false;
    } else {
      Print("    refused: " + OneLine(outcome.refusal));
      allGood = false;
    }
  }
  ports_.finish(allGood ? 0 : 1);
}

}  // namespace trawlbox
