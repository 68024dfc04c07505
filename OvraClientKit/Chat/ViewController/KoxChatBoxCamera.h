// The more-board's camera for the input-area controller: without camera permission an alert
// that says where to allow it, else the camera screen over full screen from the front
// controller, whose photo or video comes back to the controller and which is dismissed
// once it has handed its result over.
//
//   KoxChatBoxCamera::present(box);
#pragma once

#include <QString>

namespace ovra {

class KoxChatBoxViewController;

class KoxChatBoxCamera {
 public:
  KoxChatBoxCamera() = delete;

  static void present(KoxChatBoxViewController& box);
  // The alert's title when the camera may not be used, naming the host app.
  static QString permissionTitle();
};

}  // namespace ovra
