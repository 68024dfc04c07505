/*
 * Turns a message that shares a link into a tappable card. setMessageModel keeps the model, reads
 * summary and source from the link JSON, takes the title from the message's text and lets
 * showThumbnail choose between a stored picture and the placeholder. layoutSubviews then stacks
 * the parts from the top down, each placed from the frame of the one above, so their order there
 * matters.
 */
#include "OvraClientKit/Chat/View/cell/NoxShareButton.h"

#include <algorithm>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ovra {
namespace {

QFont systemFont(double size) { return platform::FontAliases::shared().systemFont(size); }

// For a/b.png this gives b.png; a path without a slash comes back whole, and one that ends in a
// slash gives an empty name.
std::string lastPathComponent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The card's spacing: the title a little nearer the top and the thumbnail than a text row's,
// so that the source line under the rule keeps a margin above the card's edge.
constexpr double kTopMargin = 10;
// The gaps run downwards: title to thumbnail, summary to rule, rule to source line, and source
// line to the card's edge.
constexpr double kTitleGap = 8;
constexpr double kRuleGap = 6;
constexpr double kFooterGap = 2;
constexpr double kBottomMargin = 4;
constexpr QSizeF kThumbSize(48, 50);

// A missing or null member gives an empty text. A value that is not a string is shown as its JSON
// text, so the number 12 reads 12.
QString textOf(const platform::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return {};
  return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
}

}  // namespace

NoxShareButton::NoxShareButton(const QRectF& frame) : platform::Button(frame) {
  // Sized from the start, so its picture decodes at the thumbnail's size.
  imageV_ = addSubview(std::make_unique<platform::ImageView>(QRectF(QPointF(), kThumbSize)));
  imageV_->setContentMode(platform::ContentMode::ScaleToFill);
  nameLabel_ = addSubview(std::make_unique<platform::Label>());
  nameLabel_->setFont(systemFont(15));
  nameLabel_->setTextColor(QColor(38, 38, 38));
  descLabel_ = addSubview(std::make_unique<platform::Label>());
  descLabel_->setFont(systemFont(11));
  descLabel_->setTextColor(QColor(112, 112, 112));
  descLabel_->setNumberOfLines(0);
  fromLabel_ = addSubview(std::make_unique<platform::Label>());
  fromLabel_->setFont(systemFont(10));
  fromLabel_->setTextColor(QColor(157, 157, 157));
  lineView_ = addSubview(std::make_unique<platform::View>());
  lineView_->setBackgroundColor(QColor(196, 196, 196));
  // The card's parts are drawn, not touched: taps go to the button.
  for (platform::View* v :
       {static_cast<platform::View*>(imageV_), static_cast<platform::View*>(nameLabel_),
        static_cast<platform::View*>(descLabel_), static_cast<platform::View*>(fromLabel_),
        lineView_}) {
    v->setUserInteractionEnabled(false);
  }
}

NoxShareButton::~NoxShareButton() = default;

void NoxShareButton::setMessageModel(std::shared_ptr<KoxMessageModel> model) {
  // Stored before anything else, because showThumbnail reads the media path from messageModel_ and
  // layoutSubviews takes the margin from it.
  messageModel_ = std::move(model);
  if (!messageModel_ || !messageModel_->message) return;
  const auto& message = *messageModel_->message;
  const platform::Json link =
      kitUtils::dictionaryWithJsonString(message.fileKey).value_or(platform::Json::object());
  // Text can be valid JSON without being an object, such as [1] or 5; an empty object takes its
  // place so that textOf can look up keys.
  const platform::Json card = link.is_object() ? link : platform::Json::object();
  showThumbnail(message.messageId);
  nameLabel_->setText(QString::fromStdString(message.contentText()));
  descLabel_->setText(textOf(card, "summary"));
  // Without a source the line shows only the fixed prefix.
  fromLabel_->setText(QStringLiteral("来自%1").arg(textOf(card, "source")));
  setNeedsLayout();
}

// The stored picture, decoded off the main queue at the thumbnail's size within the kit's
// budget of decoded pictures (an animation plays); the bundle's placeholder until then and
// when there is none.
void NoxShareButton::showThumbnail(const std::string& messageId) {
  auto& store = NoxMediaManager::sharedManager();
  const platform::Image placeholder = NoxChatMessageBaseCell::bundleImage("loadImage");
  // Only the last part of mediaPath is used, so the store decides the folder whatever path the
  // message carries.
  const auto files = NoxMediaManager::localPictureFiles(
      store.imagePathWithName(lastPathComponent(messageModel_->mediaPath)), messageId);
  auto& loader = platform::media::ImageLoadingService::shared();
  for (const std::string& file : files) {
    // The first candidate that is a regular file wins, and later ones are not tried.
    if (!platform::isRegularFile(file)) continue;
    loader.setImageFromFile(*imageV_, file, "share-card/" + file, placeholder);
    return;
  }
  // A load begun for the previous message has to be cancelled first, or its picture could still
  // arrive over the placeholder. The animation is then stopped and its frames dropped, so that the
  // still image is what shows.
  loader.cancel(*imageV_);
  imageV_->stopAnimating();
  imageV_->setAnimationImages({});
  imageV_->setImage(placeholder);
}

void NoxShareButton::layoutSubviews() {
  platform::Button::layoutSubviews();
  // The side margin depends on whose row it is; a card without a model uses 15.
  const double m = messageModel_ && messageModel_->isSender ? 12 : 15;
  const double w = bounds().width();
  const double h = bounds().height();
  // The height of 1e6 is in effect no limit: the title is measured at the width it will get and
  // takes the height it asks for.
  const double nameH = nameLabel_->sizeThatFits(QSizeF(w - 24, 1e6)).height();
  nameLabel_->setFrame(QRectF(m, kTopMargin, w - 24, nameH));
  const QRectF thumb(QPointF(m, nameLabel_->frame().bottom() + kTitleGap), kThumbSize);
  imageV_->setFrame(thumb);
  // The summary fills the space right of the thumbnail and shares its height. With w = 240 and m =
  // 15 the thumbnail ends at 63, so the summary starts at 73, is 152 wide and ends at 225, 15 from
  // the edge.
  descLabel_->setFrame(
      QRectF(thumb.right() + 10, thumb.y(), w - m - thumb.right() - 10, thumb.height()));
  lineView_->setFrame(QRectF(m, descLabel_->frame().bottom() + kRuleGap, w - 2 * m, 0.5));
  const double top = lineView_->frame().bottom() + kFooterGap;
  // Takes the height that is left: a title 18 high puts the rule at 92 and this line at 94.5, so a
  // card 120 high leaves 21.5. On a card too short for it the height is 0, not negative.
  fromLabel_->setFrame(QRectF(m, top, w - 2 * m, std::max(0.0, h - top - kBottomMargin)));
}

}  // namespace ovra
