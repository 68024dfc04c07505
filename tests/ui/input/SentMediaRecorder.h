// A conversation screen stand-in that records the pictures and videos the input area hands it.
#pragma once

#include <QSizeF>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewControllerDelegate.h"
#include "platform/ui/Image.h"

namespace ovra::test {

// One record serves both kinds. An image leaves duration at 0 and thumbnail empty; a video leaves
// size at QSizeF's default, which is invalid (-1 by -1) and not zero, so check kind before reading
// the others.
struct Sent {
  std::string kind;
  std::string path;
  QSizeF size;
  double duration = 0;
  std::string thumbnail{};
};

class SentMediaRecorder : public KoxChatBoxViewControllerDelegate {
 public:
  void chatBoxViewControllerSendImageMessage(KoxChatBoxViewController&,
                                             const platform::Image& image,
                                             const std::string& path) override {
    sent.push_back({"image", path, image.size()});
  }
  void chatBoxViewControllerSendVideoMessage(KoxChatBoxViewController&, const std::string& path,
                                             double duration,
                                             const std::string& thumbnail) override {
    sent.push_back({"video", path, {}, duration, thumbnail});
  }
  // Kept in order of arrival, so tests can check the sending order by index. Nothing here clears
  // it.
  std::vector<Sent> sent;
};

}  // namespace ovra::test
