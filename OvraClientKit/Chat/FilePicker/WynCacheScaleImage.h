// One page of the picker's image viewer: a picture in a zoom scroll view (1x to 3x), kept
// centred while zoomed; a tap resets the zoom and calls imageTap. Pictures decode off the
// main queue through the platform's thumbnailer: a page shows one at most kMaxPixelSize on
// its longer side, and the first zoom past 1x loads the whole picture (within the decoders'
// caps) when the shown one was reduced.
#pragma once

#include <QPointer>
#include <functional>
#include <string>

#include "platform/media/image/Thumbnailer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class TapGestureRecognizer;
}  // namespace ovra::platform

namespace ovra {

class WynCacheScaleImage : public platform::View, public platform::ScrollViewDelegate {
 public:
  static constexpr double kMinimumZoom = 1.0;
  static constexpr double kMaximumZoom = 3.0;
  // Longer side of the decoded picture, in pixels.
  static constexpr int kMaxPixelSize = 2048;

  explicit WynCacheScaleImage(const QRectF& frame = QRectF());
  ~WynCacheScaleImage() override;

  std::function<void()> imageTap;

  void showImageWithFilePath(const std::string& path);
  void hideClick(platform::TapGestureRecognizer& tap);

  platform::ImageView* imageView() const { return imageView_.data(); }
  platform::ScrollView* zoomScrollView() const { return scroll_.data(); }
  const std::string& filePath() const { return path_; }

  platform::View* viewForZoomingInScrollView(platform::ScrollView& scrollView) override;
  void scrollViewDidZoom(platform::ScrollView& scrollView) override;
  void scrollViewDidEndZooming(platform::ScrollView& scrollView, platform::View* view,
                               double scale) override;

  // True once the whole picture shows (after a zoom asked for it).
  bool showsFullPicture() const { return full_; }

 private:
  void buildIfNeeded();
  void cancelLoads();
  void loadFullPictureIfReduced();

  QPointer<platform::ScrollView> scroll_;
  QPointer<platform::ImageView> imageView_;
  std::string path_;
  platform::media::Thumbnailer::Ticket ticket_ = 0;
  bool loading_ = false;
  platform::media::Thumbnailer::Ticket fullTicket_ = 0;
  bool fullLoading_ = false;
  bool full_ = false;
};

}  // namespace ovra
