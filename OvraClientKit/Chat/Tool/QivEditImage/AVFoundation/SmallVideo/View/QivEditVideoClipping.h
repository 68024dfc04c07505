// A bar for choosing a time range of a video: a strip of thumbnails (from the asynchronous
// frame reader), the range box with a handle at each end, and cancel and done buttons that
// both take the bar away and call exitClipping. While a handle moves, the begin or end time
// goes to its callback in whole seconds; the range is never shorter than 1 s. Set the asset
// before the bar enters a superview; nothing in the kit shows it.
//
//   auto* bar = screen->addSubview(std::make_unique<QivEditVideoClipping>(QRectF(0, 600, 375,
//   110))); bar->setAsset(asset);   // before addSubview, in fact
//   bar->setSelectedClippingEnd([](std::int64_t phase, QivMediaTime b, QivMediaTime e) { ... });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/media/video/MediaAsset.h"
#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class Button;
namespace media {
class FrameJob;
}
}  // namespace platform

class QivVideoClippingBox;
struct QivVideoClippingState;

// A time as a count of units of 1/timescale second (the duration's time scale).
struct QivMediaTime {
  std::int64_t value = 0;
  std::int32_t timescale = 600;
  double seconds() const { return timescale > 0 ? double(value) / timescale : 0; }
  bool operator==(const QivMediaTime&) const = default;
};

class QivEditVideoClipping : public platform::View {
 public:
  using RangeCallback =
      std::function<void(std::int64_t phase, QivMediaTime begin, QivMediaTime end)>;
  static constexpr std::int32_t kTimescale = 600;

  explicit QivEditVideoClipping(const QRectF& frame = QRectF());
  ~QivEditVideoClipping() override;

  void setAsset(const platform::media::MediaAsset& asset);
  const std::optional<platform::media::MediaAsset>& asset() const { return asset_; }
  double totalDuration() const { return totalDuration_; }
  QivMediaTime beginTime() const { return beginTime_; }
  QivMediaTime endTime() const { return endTime_; }

  platform::View* contentView();
  QivVideoClippingBox* clippingBox();
  platform::Button* cancleBtn();
  platform::Button* doneBtn();

  void setSelectedClippingBegin(RangeCallback callback) { selectedBegin_ = std::move(callback); }
  void setSelectedClippingEnd(RangeCallback callback) { selectedEnd_ = std::move(callback); }
  void setExitClipping(std::function<void()> callback) { exitClipping_ = std::move(callback); }

  void generateImage();
  void cancleBtnClicked(platform::Button& sender);
  void doneBtnClicked(platform::Button& sender);
  // The box's report (see QivVideoClippingBox).
  void changeClippingRange(const QivVideoClippingState& state);
  // Thumbnails asked for (after generateImage), and the width of each.
  int thumbnailCount() const { return count_; }
  double thumbnailWidth() const { return thumbWidth_; }

 protected:
  void didMoveToSuperview() override;

 private:
  void leave();
  QivMediaTime timeOfSeconds(std::int64_t seconds) const;

  std::optional<platform::media::MediaAsset> asset_;
  std::shared_ptr<platform::media::FrameJob> imageGenerator_;
  double totalDuration_ = 0;
  QivMediaTime beginTime_, endTime_;
  std::unique_ptr<platform::View> contentOwned_;
  std::unique_ptr<QivVideoClippingBox> boxOwned_;
  std::unique_ptr<platform::Button> cancelOwned_, doneOwned_;
  platform::View* contentView_ = nullptr;
  QivVideoClippingBox* clippingBox_ = nullptr;
  platform::Button* cancleBtn_ = nullptr;
  platform::Button* doneBtn_ = nullptr;
  RangeCallback selectedBegin_, selectedEnd_;
  std::function<void()> exitClipping_;
  int count_ = 0;
  double thumbWidth_ = 0;
};

}  // namespace ovra
