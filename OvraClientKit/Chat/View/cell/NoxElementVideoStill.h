// The still of a video element in a rich-text or robot answer, found off the main queue: the
// still stored for the element's address (taken before its signature, which changes every
// second) in Caches/Chat/MyPic, else frame 0 of the video at the address (KoxRemoteVideoFrame:
// its first bytes, else its index from the end, else the whole file within the media limit; a
// 2xx reply with a body only), drawn with the play badge and stored there. Reads of one address are
// shared. A still that cannot be made answers with a null picture, and the element keeps its
// placeholder.
//
//   NoxElementVideoStill::read(url, [self](const platform::Image& still) {
//     if (self && !still.isNull()) self->picView()->setImage(still);
//   });
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace ovra::platform {
class Image;
}

namespace ovra {

class NoxElementVideoStill {
 public:
  using Done = std::function<void(const platform::Image& still)>;

  // Main queue only; done runs on the main queue, never before read returns. An address that
  // is not a service address (no "http" start) answers with a null picture.
  static void read(const std::string& address, Done done);
  // Where the still of address is stored; "" for an address that is not a service address.
  static std::string storedPath(const std::string& address);

  // Reads in flight (tests wait for none).
  static std::size_t readsInFlight();
  // Forgets the reads in flight, whose answers then reach nobody.
  static void resetForTesting();
};

}  // namespace ovra
