// The picker's full-window image viewer: pages horizontally through image files with "n/count"
// on top, slides up from below the window to show them and back down when a picture is
// tapped. It stays in the window, hidden below the visible area, between previews.
//
//   auto* viewer = WynCacheFileImage::make(window.rootView());
//   viewer->setImages(paths);  viewer->setIndex(2);  viewer->reloadImages();
#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class Label;
class ScrollView;
}  // namespace ovra::platform

namespace ovra {

class WynCacheScaleImage;

class WynCacheFileImage : public platform::View, public platform::ScrollViewDelegate {
 public:
  static constexpr platform::Duration kSlideDuration = std::chrono::milliseconds(300);

  // Made below the visible area of windowRoot and added to it; windowRoot owns it.
  static WynCacheFileImage* make(platform::View& windowRoot);
  explicit WynCacheFileImage(const QRectF& frame);

  void setImages(std::vector<std::string> images) { images_ = std::move(images); }
  const std::vector<std::string>& images() const { return images_; }
  void setIndex(int index) { index_ = index; }
  int index() const { return index_; }

  void reloadImages();
  // Slides below the visible area (a picture's tap).
  void hide();

  platform::ScrollView* scrollView();
  platform::Label* titleLabel();
  std::vector<WynCacheScaleImage*> pages() const;

  void scrollViewDidScroll(platform::ScrollView& scrollView) override;

 private:
  QString pageTitle(int page) const;

  std::vector<std::string> images_;
  int index_ = 0;
  QPointer<platform::ScrollView> scrollView_;
  QPointer<platform::Label> titleLabel_;
};

}  // namespace ovra
