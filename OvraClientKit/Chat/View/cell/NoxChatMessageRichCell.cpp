/*
 * Fills a reusable row in three steps driven by setModelFrame: the base class configures itself,
 * showQuote updates the quote header, and buildElements fills the area for the answer. The header
 * views are made once in the constructor and reused, so showQuote has to set or hide whatever an
 * earlier row left in them. The element views are instead discarded and remade on each
 * configuration. Positions and texts come from the KoxMessageFrame, and nothing is measured here.
 * The quoted picture arrives asynchronously, so the branches that show no picture cancel the load
 * tied to the image view.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichCell.h"

#include <functional>
#include <utility>

#include "OvraClientKit/Base/OvraBaseView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/View/cell/NoxCellImageKey.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichImageCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichTextCell.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/RepliedMessageModel.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ovra {
namespace {

const QColor kQuoteGrey(140, 140, 140);

// The function-local static is created on the first call and shared by all cells. An empty
// std::function tests as false, which is how showQuote knows to use the image service.
NoxChatMessageRichCell::QuoteLoader& quoteLoader() {
  static NoxChatMessageRichCell::QuoteLoader loader;
  return loader;
}

QFont quoteFont() { return platform::FontAliases::shared().font("PingFangSC-Regular", 13); }

// The types drawn as text with a laid-out string. buildElements checks "img" and "video"
// separately and gives any other type an empty text view.
bool isTextElement(const std::string& type) {
  return type == "text" || type == "a" || type == "tr";
}

}  // namespace

void NoxChatMessageRichCell::setQuoteLoaderForTesting(QuoteLoader loader) {
  quoteLoader() = std::move(loader);
}

// Builds the views that stay for the cell's whole life. addSubview takes ownership and returns a
// plain pointer, so the members only observe views held by their parents. No frames are set here,
// because they depend on the row and arrive with setModelFrame.
NoxChatMessageRichCell::NoxChatMessageRichCell(platform::TableViewCellStyle style,
                                               const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  subContentView_ = contentView().addSubview(std::make_unique<platform::View>());
  subContentView_->setBackgroundColor(Qt::transparent);
  repliedMessageView_ = contentView().addSubview(std::make_unique<platform::View>());
  repliedMessageView_->setBackgroundColor(Qt::transparent);
  repliedVerticalLine_ = repliedMessageView_->addSubview(std::make_unique<platform::View>());
  repliedVerticalLine_->setBackgroundColor(QColor(217, 217, 217));
  repliedSenderName_ = repliedMessageView_->addSubview(std::make_unique<platform::Label>());
  repliedSenderName_->setNumberOfLines(1);
  repliedSenderName_->setFont(quoteFont());
  repliedSenderName_->setTextColor(kQuoteGrey);
  repliedHorizontalLine_ = repliedMessageView_->addSubview(std::make_unique<platform::View>());
  // The alpha is 0.06 * 255 = 15.3, which the cast cuts to 15.
  repliedHorizontalLine_->setBackgroundColor(QColor(0, 0, 0, static_cast<int>(0.06 * 255)));
  repliedContent_ = repliedMessageView_->addSubview(std::make_unique<platform::Label>());
  repliedContent_->setNumberOfLines(2);
  repliedContent_->setFont(quoteFont());
  repliedContent_->setTextColor(kQuoteGrey);
  // Text and picture share the same content rectangle, so both start hidden and showQuote reveals
  // the one that fits the quote.
  repliedContent_->setHidden(true);
  repliedImageView_ = repliedMessageView_->addSubview(std::make_unique<platform::ImageView>());
  repliedImageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
  repliedImageView_->setHidden(true);
}

std::string NoxChatMessageRichCell::repliedImageUrl(const RepliedMessageModel& quoted) {
  return OnlineSignedUrl::signedFileUrl(quoted.fileKey, quoted.fileName,
                                        OnlineSignedUrl::nowSeconds());
}

// The base class runs first, even for a null frame. The checks then guard the dereferences below:
// without a frame, model or message, neither the quote nor the elements are touched.
void NoxChatMessageRichCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  // The local keeps the quoted message alive while showQuote works with the plain pointer. A null
  // result means there is no quote to show.
  const auto quoted = frame->model()->message->extraAs<RepliedMessageModel>();
  showQuote(*frame, quoted.get());
  buildElements(*frame);
}

void NoxChatMessageRichCell::showQuote(const KoxMessageFrame& frame,
                                       const RepliedMessageModel* quoted) {
  repliedMessageView_->setFrame(frame.repliedMessageViewF);
  if (!quoted) {
    repliedMessageView_->setHidden(true);
    // Hiding the view does not stop a load begun for an earlier row. Without the cancel, that
    // picture could still land in this reused image view.
    platform::media::ImageLoadingService::shared().cancel(*repliedImageView_);
    return;
  }
  repliedMessageView_->setHidden(false);
  const double h = frame.repliedMessageViewF.height();
  const double w = frame.repliedMessageViewF.width();
  const QRectF content = frame.repliedMessageContentF;
  // The bar is inset 12 at the top and bottom: with h = 60 it starts at 12 and is 36 high, ending
  // at 48.
  repliedVerticalLine_->setFrame(QRectF(0, 12, 2, h - 24));
  repliedSenderName_->setFrame(QRectF(10, 12, content.width(), 18));
  repliedSenderName_->setText(QString::fromStdString(quoted->senderName));
  if (quoted->messageType == 2) {
    repliedImageView_->setHidden(false);
    repliedContent_->setHidden(true);
    repliedImageView_->setFrame(content);
    // Clears the picture of an earlier row, which would otherwise stay visible under the new
    // sender until the load finishes or for good if it fails.
    repliedImageView_->setImage(platform::Image());
    // Keyed by the whole address before signing, which changes every second: quotes with a
    // blank file key differ by name and never share a picture.
    const std::string url = repliedImageUrl(*quoted);
    const std::string key = NoxCellImageKey::forAddress("rich-quote/", url);
    if (quoteLoader()) {
      quoteLoader()(*repliedImageView_, url, key);
    } else {
      platform::media::ImageLoadingService::shared().setImage(*repliedImageView_, url, key);
    }
  } else {
    // A quote with text may follow one with a picture in the same cell, so the pending load is
    // dropped before the image view is hidden.
    platform::media::ImageLoadingService::shared().cancel(*repliedImageView_);
    repliedContent_->setHidden(false);
    repliedImageView_->setHidden(true);
    repliedContent_->setFrame(content);
    repliedContent_->setText(QString::fromStdString(frame.repliedMessageContent));
  }
  // The divider takes the last unit of the header's height: with h = 60 it covers 59 to 60 over
  // the full width.
  repliedHorizontalLine_->setFrame(QRectF(0, h - 1, w, 1));
}

void NoxChatMessageRichCell::buildElements(const KoxMessageFrame& frame) {
  // The elements the row's layout showed, within the row caps; the rest are not drawn.
  elements_ = frame.shownRichElements();
  subContentView_->setFrame(frame.richTextContentF);
  // Reused cells build their element views afresh; the old ones go after this turn of the
  // queue, as a tap inside one of them may be what reconfigures the row.
  while (!subContentView_->subviews().empty()) {
    // The loop ends because each removal takes the last view out of subviews() at once, even
    // though the view itself is destroyed later.
    subContentView_->subviews().back()->removeFromSuperview();
  }
  const double width = frame.richTextContentF.width();
  // y is the running top edge within subContentView_. Elements of height 40, 100 and 20 are placed
  // at 0, 40 and 140, all at full width.
  double y = 0;
  for (const auto& element : elements_) {
    const double h = element->contentF.height;
    const QRectF place(0, y, width, h);
    if (isTextElement(element->type)) {
      auto view = OvraBaseView::create<NoxChatMessageRichTextCell>(place);
      view->setWithModel(element, frame.elementText(*element));
      subContentView_->addSubview(std::move(view));
    } else if (element->type == "img" || element->type == "video") {
      auto view = OvraBaseView::create<NoxChatMessageRichImageCell>(place);
      view->setWithModel(element);
      subContentView_->addSubview(std::move(view));
    } else {
      // An unknown type gets a text view that is never given a model. It draws nothing but still
      // takes up its height, so the elements after it stay where the layout put them.
      subContentView_->addSubview(OvraBaseView::create<NoxChatMessageRichTextCell>(place));
    }
    y += h;
  }
}

}  // namespace ovra
