// The rich-text row of an agent: a quoted-message header (sender, then the quoted text or
// picture) when the message is a reply, and below it the message's elements stacked in
// order, text runs and links in text element views, pictures and videos in picture element
// views. Every rectangle comes from the row's layout; each configuration rebuilds the
// elements.
//
//   cell->setModelFrame(frame);   // frame of a HuvRichText row
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra::platform {
class ImageView;
class Label;
class View;
}  // namespace ovra::platform

namespace ovra {

class RepliedMessageModel;
class RichTextMessage;

class NoxChatMessageRichCell : public NoxChatMessageBaseCell {
 public:
  explicit NoxChatMessageRichCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::View* repliedMessageView() const { return repliedMessageView_; }
  platform::View* repliedVerticalLine() const { return repliedVerticalLine_; }
  platform::Label* repliedSenderName() const { return repliedSenderName_; }
  platform::View* repliedHorizontalLine() const { return repliedHorizontalLine_; }
  platform::Label* repliedContent() const { return repliedContent_; }
  platform::ImageView* repliedImageView() const { return repliedImageView_; }
  platform::View* subContentView() const { return subContentView_; }
  const std::vector<std::shared_ptr<RichTextMessage>>& elements() const { return elements_; }

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;

  // The signed address of a quoted picture, made afresh (blank key or name: "null").
  static std::string repliedImageUrl(const RepliedMessageModel& quoted);
  // Seam for tests: how the quoted picture is loaded (the image service otherwise).
  using QuoteLoader = std::function<void(platform::ImageView& view, const std::string& url,
                                         const std::string& cacheKey)>;
  static void setQuoteLoaderForTesting(QuoteLoader loader);

 private:
  void showQuote(const KoxMessageFrame& frame, const RepliedMessageModel* quoted);
  void buildElements(const KoxMessageFrame& frame);

  platform::View* repliedMessageView_ = nullptr;
  platform::View* repliedVerticalLine_ = nullptr;
  platform::Label* repliedSenderName_ = nullptr;
  platform::View* repliedHorizontalLine_ = nullptr;
  platform::Label* repliedContent_ = nullptr;
  platform::ImageView* repliedImageView_ = nullptr;
  platform::View* subContentView_ = nullptr;
  std::vector<std::shared_ptr<RichTextMessage>> elements_;
};

}  // namespace ovra
