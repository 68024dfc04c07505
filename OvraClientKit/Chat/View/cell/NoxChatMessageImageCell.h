// The picture row: the row's local picture as the background of one tappable button at the
// layout's picture rect, over the base row (avatar, name, time line, send state). It reads
// local files only, decoded off the main queue at the row's size; the chat screen downloads
// remote pictures and reloads the row. A tap
// raises HuvRouterEventImageTapEventName with the row and the picture's rects in the window.
//
//   cell->setModelFrame(frame);   // picture from frame->model()->mediaPath
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra::platform::media {
class AnimatedImage;
}

namespace ovra {

class NoxChatMessageImageCell : public NoxChatMessageBaseCell {
 public:
  explicit NoxChatMessageImageCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());
  ~NoxChatMessageImageCell() override;

  platform::Button* imageBtn() const { return imageBtn_; }
  // The audit buttons are made on first use and never placed in a view: nothing fills the
  // audit values they would show.
  platform::Button* auditStatusBtn();
  platform::Button* auditRejectedBtn();
  platform::Button* auditApprovedBtn();

  const std::string& strEnableLookUp() const { return strEnableLookUp_; }
  const std::string& strEnableAudit() const { return strEnableAudit_; }
  const std::optional<std::int64_t>& msgAuditStatus() const { return msgAuditStatus_; }

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;
  // Shows the picture (every frame of an animated one) as the button's normal background;
  // an empty picture clears it.
  void mySetImageWithImage(const platform::media::AnimatedImage& image);
  void imageBtnClick(platform::Button& button);
  void imageRejectedBtnClick();
  void imageApprovedBtnClick();

 private:
  // What a row shows when none of its files gives a picture: the store's placeholder (when
  // asked and there is one), else what it showed (keep) or nothing.
  struct Fallback {
    bool placeholder = false;
    bool keep = false;
  };
  static constexpr int kMinDecodeSize = 256;
  static constexpr int kMaxDecodeSize = 1024;
  int decodeSize() const;
  // The decode cache's key of a file at this row's size; of the first stored file of files.
  std::string pictureKey(const std::string& file) const;
  std::string firstPictureKey(const std::vector<std::string>& files) const;
  void showFiles(std::vector<std::string> files, Fallback none, bool sameMessage);
  void tryFile(std::shared_ptr<const std::vector<std::string>> files, std::size_t i, Fallback none);
  void showNoPicture(Fallback none);

  platform::Button* imageBtn_ = nullptr;
  std::unique_ptr<platform::Button> auditStatusBtn_;
  std::unique_ptr<platform::Button> auditRejectedBtn_;
  std::unique_ptr<platform::Button> auditApprovedBtn_;
  std::string strEnableLookUp_;
  std::string strEnableAudit_;
  std::optional<std::int64_t> msgAuditStatus_;
  std::optional<std::string> shownMessageId_;  // the message of the last configured row
  std::string shownKey_;  // the picture on show, by its key; empty for none or a placeholder
  // The decode under way, and which configuration asked for it.
  std::optional<std::uint64_t> ticket_;
  std::uint64_t generation_ = 0;
};

}  // namespace ovra
