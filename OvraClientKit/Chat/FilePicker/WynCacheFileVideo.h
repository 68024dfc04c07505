// Plays a video of the picker in the platform's player screen, presented over a screen.
#pragma once

#include <string>

namespace ovra::platform {
class ViewController;
}  // namespace ovra::platform

namespace ovra {

class WynCacheFileVideo {
 public:
  // A local path; nothing for an empty path, a web address or no target.
  void playVideoWithFilePath(const std::string& path, platform::ViewController* target);
};

}  // namespace ovra
