// The video row: the video's still with the play badge on one button, covered by a clear
// button that takes the taps; a tap asks the screen to open the video viewer. The still comes
// from the row's still reader (off the main queue): the one stored for the row, the first
// frame of the stored video, or the first frame of the service's video; the row keeps its
// bubble until then, and asks the screen to lay it out again when the still changes its
// shape. The screen stops the silent in-row preview when the row is reused or leaves it.
//
//   cell->setModelFrame(frame);   // frame of a TypeVideo row
//   cell->stopVideo();
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/ui/Image.h"

namespace ovra::platform::media {
class FrameJob;
}

namespace ovra {

class KoxMessageModel;

class NoxChatMessageVideoCell : public NoxChatMessageBaseCell {
 public:
  explicit NoxChatMessageVideoCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());
  ~NoxChatMessageVideoCell() override;

  platform::Button* imageBtn() const { return imageBtn_; }
  platform::Button* topBtn() const { return topBtn_; }
  // Made on first use; nothing in the row shows them.
  platform::Button* auditStatusBtn();
  platform::Button* auditRejectedBtn();
  platform::Button* auditApprovedBtn();

  std::string strEnableLookUp;
  std::string strEnableAudit;
  std::optional<std::int64_t> msgAuditStatus;

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;
  void imageBtnClick();
  void firstPlay();
  // Shows the tap cover again and stops the row's in-row preview.
  void stopVideo();
  // Plays the stored video silently inside the row.
  void reloadStart();
  void videoPlay() {}
  void longPress() {}
  void imageRejectedBtnClick();
  void imageApprovedBtnClick();

  // The first frame of a video (time 0, turned as recorded), read off the main queue; done
  // gets it on the main queue, a null picture when it cannot be read. A remote address is
  // never opened. The cell keeps the job while it shows the row it was asked for.
  void getVideoPreViewImage(const std::string& url,
                            std::function<void(const platform::Image&)> done);

  // A larger picture shrunk (aspect kept) until it just covers size, so the rounded button
  // is filled and the rest cut away; a picture that is not larger is kept as it is.
  static platform::Image fittedImage(const platform::Image& image, QSizeF size);

 private:
  // The memory-cache key of the row's still as shown.
  static std::string stillKey(const KoxMessageModel& model);
  void askStill(const std::shared_ptr<KoxMessageFrame>& frame);
  void showStill(const platform::Image& still);

  platform::Button* imageBtn_ = nullptr;
  platform::Button* topBtn_ = nullptr;
  std::unique_ptr<platform::Button> auditStatusBtn_;
  std::unique_ptr<platform::Button> auditRejectedBtn_;
  std::unique_ptr<platform::Button> auditApprovedBtn_;
  std::shared_ptr<platform::media::FrameJob> previewJob_;
};

}  // namespace ovra
