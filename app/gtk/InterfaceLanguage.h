#pragma once

namespace trawlbox {

// The interface is in simplified Chinese whatever the desktop's locale. Text shaping follows
// a language: Chinese characters are shared with Japanese and Korean, and the CJK fonts draw
// some of them differently for each (置 in 设置 has a Japanese form). Left to the locale, a
// desktop in English or Japanese would draw the program's labels with those forms.
// Install makes every widget's text "zh-cn" for shaping and font choice. UI thread only,
// after gtk_init; installing twice does nothing more.
class InterfaceLanguage {
 public:
  static constexpr const char* kTag = "zh-cn";

  static void Install();
};

}  // namespace trawlbox
