// Safe file and folder names from page data; joining paths, creating folders.
#pragma once

#include <string>
#include <string_view>

namespace trawlbox {

// Every file or folder name that page data contributes to a path (the product folder name,
// a variant picture's name, a comment page number) passes through SafeNameFromPageText, so
// the rule that keeps captures inside their folder lives in this one place:
//  - each of \ / : * ? " < > | becomes "_", one for one;
//  - a NUL character becomes "_" (the file system would silently cut the name there);
//  - a name made only of dots ("." or ".." or more) has its dots replaced by "_", since it
//    would otherwise name the folder itself or its parent.
// Everything else, emoji included, stays as it is.
std::string SafeNameFromPageText(std::string_view text);

// True for the nine characters a file name may not hold: \ / : * ? " < > |
bool IsForbiddenNameChar(char c);

// Joins a directory and a name with exactly one "/" appended to the directory, even when it
// already ends with one (a product folder under "/" is "//name").
std::string JoinPath(std::string_view directory, std::string_view name);

// Creates one directory level (an existing one is fine). The outcome is not reported:
// callers test IsDirectory afterwards.
void CreateDirectoryLevel(const std::string& path);

// True when the path names an existing directory.
bool IsDirectory(const std::string& path);

}  // namespace trawlbox
