#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gtk/DesktopLauncher.h"

namespace trawlbox {
namespace {

class RecordingBoxes : public MessageBoxHost {
 public:
  MessageAnswer Show(const Message& message) override {
    shown.push_back(message);
    return MessageAnswer::Ok;
  }
  std::vector<Message> shown;
};

// No desktop has an application for a scheme nobody registers: the user is told so.
TEST(DesktopLauncherTest, ALinkNoApplicationTakesGivesAMessage) {
  RecordingBoxes boxes;
  const std::string uri = "x-trawlbox-unregistered:product/1";
  EXPECT_FALSE(DesktopLauncher::OpenLink(uri, boxes));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], (Message{std::string(DesktopLauncher::kNoLinkHandlerText) + uri, "提示",
                                     MessageIcon::Warning, MessageButtons::Ok}));
}

}  // namespace
}  // namespace trawlbox
