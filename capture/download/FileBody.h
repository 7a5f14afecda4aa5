// A downloaded body held in a temporary file until it takes its target's name.
#pragma once

#include <memory>
#include <string>

#include "base/TemporaryFiles.h"
#include "capture/download/Downloader.h"

namespace trawlbox {

// A body stored in a registered temporary file beside its target, which takes the target's
// name only when Commit is called: an incomplete or unwanted body never replaces an earlier
// file, and a body never committed is removed with the object. The temporary file is made at
// the first attempt.
class FileBody final : public BodySink {
 public:
  explicit FileBody(std::string target);
  ~FileBody() override;
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;

  bool Begin() override;
  Take Write(std::string_view bytes) override;

  // Closes the file (it stays under its temporary name); false when what was written did not
  // reach it whole. Later writes are refused.
  bool Close();
  // Closes the file and gives it the target's name; true on success.
  bool Commit();

 private:
  std::string target_;
  std::unique_ptr<TemporaryFileName> name_;
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace trawlbox
