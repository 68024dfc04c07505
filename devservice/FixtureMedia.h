#pragma once
// Small media files made at start-up (JPEG, animated GIF, MP4 video, AMR voice, PDF), served
// when the samples made at build time (devservice/samples) are missing.

#include <string>

namespace devservice {

class FixtureMedia {
 public:
  static std::string jpeg();           // 16x16 grey baseline JPEG
  static std::string gif();            // 4x4, two frames, loops
  static std::string mp4(bool audio);  // container with one empty track of one second
  static std::string pdf();            // one page with one line of text
  static std::string amr();            // AMR-NB file of 3 s without speech (no-data frames)
};

}  // namespace devservice
