// An image carrying the frames of an animation: copies keep them (so a picture handed on as
// a plain image can still be played), pictures made anew from its pixels are stills.
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/Any.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageFrameSource.h"
#include "platform/ui/ImageView.h"

namespace ovra::platform {
namespace {

class ThreeFrames : public ImageFrameSource {
 public:
  std::size_t frameSourceCount() const override { return 3; }
};

TEST(ImageFrameSourceTest, CopiesKeepTheFramesAndNewPicturesAreStills) {
  const Image still = Image::filled(Qt::red, QSizeF(10, 10), 2);
  EXPECT_EQ(still.frameSource(), nullptr);
  auto frames = std::make_shared<ThreeFrames>();
  const Image animated = still.withFrameSource(frames);
  EXPECT_EQ(animated.frameSource(), frames);
  EXPECT_EQ(animated.size(), still.size());
  EXPECT_EQ(still.frameSource(), nullptr);  // the still itself is untouched

  // Through a dictionary and an image view, as a sticker travels.
  const AnyMap report{{"image", animated}};
  const Image* carried = report.at("image").get<Image>();
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(carried->frameSource(), frames);
  ImageView view;
  view.setImage(*carried);
  EXPECT_EQ(view.image().frameSource(), frames);

  EXPECT_EQ(animated.redrawn(3).frameSource(), nullptr);
  EXPECT_EQ(animated.stretchable(4, 4).frameSource(), nullptr);
}

}  // namespace
}  // namespace ovra::platform
