#pragma once
// Small media files made at start-up (JPEG, animated GIF, MP4 video, MP4 voice, PDF) so the
// stand-in can answer downloads without any file committed to the repository.

#include <string>

namespace devservice {

class FixtureMedia {
 public:
  static std::string jpeg();           // 16x16 grey baseline JPEG
  static std::string gif();            // 4x4, two frames, loops
  static std::string mp4(bool audio);  // container with one empty track of one second
  static std::string pdf();            // one page with one line of text
};

}  // namespace devservice
