// A customize message: the record of an audio or video call (a text with a call icon), or a
// share card with a title line, a picture, a bold title and an HTML body. The row's layout
// reads the content once (KoxCustomRowContent); the cell copies it and draws. Each layout
// leaves the other's views alone; the layout model's rectangles decide what shows.
#pragma once

#include <QString>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/ui/AttributedString.h"

namespace ovra::platform {
class ImageView;
class RichLabel;
class View;
}  // namespace ovra::platform

namespace ovra {

class KoxCustomRowContent;

class NoxChatMessageCustomDeafultCell : public NoxChatMessageBaseCell {
 public:
  explicit NoxChatMessageCustomDeafultCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::RichLabel* shareTitleLabel() const { return shareTitleLabel_; }
  platform::ImageView* pictureView() const { return pictureView_; }
  platform::RichLabel* titleLabel() const { return titleLabel_; }
  platform::RichLabel* content() const { return content_; }
  platform::View* midLine() const { return midLine_; }
  platform::RichLabel* chatLabel() const { return chatLabel_; }

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;

  // HTML to attributed text; the importer's own fonts and colours stay.
  static platform::AttributedString showAttributedToHtml(const QString& html);

 private:
  void showCall(const KoxCustomRowContent& shown, bool isSender, const QRectF& labelFrame);
  void showShare(const KoxCustomRowContent& shown, const KoxMessageFrame& frame);

  platform::RichLabel* shareTitleLabel_ = nullptr;
  platform::View* midLine_ = nullptr;
  platform::ImageView* pictureView_ = nullptr;
  platform::RichLabel* titleLabel_ = nullptr;
  platform::RichLabel* content_ = nullptr;
  platform::RichLabel* chatLabel_ = nullptr;
};

}  // namespace ovra
