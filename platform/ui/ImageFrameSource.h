// The frames behind an animated image, carried by the Image that shows its first frame, so a
// picture handed on as a plain Image (through a callback, a dictionary, an image view) keeps
// the frames and a player can find them again. Implementations decode on demand and must be
// safe to call from several threads at once (a player decodes ahead on a worker).
//
//   class GifFrames : public ImageFrameSource { ... };
//   Image shown = Image(first, 2.0).withFrameSource(std::make_shared<GifFrames>(bytes));
//   if (auto* frames = dynamic_cast<const GifFrames*>(shown.frameSource().get())) play(*frames);
#pragma once

#include <cstddef>

namespace ovra::platform {

class ImageFrameSource {
 public:
  virtual ~ImageFrameSource() = default;
  // Frames the source holds (1 for a still).
  virtual std::size_t frameSourceCount() const = 0;
};

}  // namespace ovra::platform
