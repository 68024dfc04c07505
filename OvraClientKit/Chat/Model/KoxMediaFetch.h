// How the kit asks for a media file or a document (a picture, voice, video or a still's bytes,
// a document a screen shows, a file a visitor downloads): up to its cap, for as long as bytes
// keep coming, and given up once none came for kStallTimeout. Every such fetch builds its
// request here, and the facade gives the image loading service (avatars, pictures in rich
// text) the same bounds; REST calls keep their own short time-outs. Stateless.
//
//   auto request = KoxMediaFetch::request(url);               // up to the media limit
//   platform::HttpClient::shared().download(std::move(request), path, done);
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "platform/net/Http.h"

namespace ovra {

class KoxMediaFetch {
 public:
  // A link that moves no byte for this long is taken as gone.
  static constexpr std::chrono::seconds kStallTimeout{30};
  // The media limit at about 36 KiB/s: only a reply kept barely alive is cut by it.
  static constexpr std::chrono::minutes kDownloadBound{30};

  // A GET of url, its reply capped at maxBytes.
  static platform::HttpRequest request(std::string url,
                                       std::size_t maxBytes = KoxRowLimits::kMaxMediaBytes);
};

}  // namespace ovra
