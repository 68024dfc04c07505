/*
 * Presents a file message as a card inside a button. setMessageModel reads the message's link JSON
 * and fills icon, name and size; layoutSubviews then places the parts around a fixed 68-point
 * icon, with texts to its right and the progress bar below. The mark and the bar are only created
 * and placed here, and whoever owns the card fills and shows them through the accessors.
 */
#include "OvraClientKit/Chat/View/cell/NoxFileButton.h"

#include <algorithm>
#include <cstdio>

#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Loose.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"

namespace ovra {

NoxFileButton::NoxFileButton(const QRectF& frame) : platform::Button(frame) {
  auto& fonts = platform::FontAliases::shared();
  imageV_ = addSubview(std::make_unique<platform::ImageView>());
  nameLabel_ = addSubview(std::make_unique<platform::Label>());
  nameLabel_->setNumberOfLines(2);
  nameLabel_->setFont(fonts.systemFont(16));
  nameLabel_->setTextColor(QColor(38, 38, 38));
  nameLabel_->setLineBreakMode(platform::LineBreakMode::TruncateMiddle);
  sizeLabel_ = addSubview(std::make_unique<platform::Label>());
  sizeLabel_->setFont(fonts.systemFont(11));
  sizeLabel_->setTextColor(QColor(112, 112, 112));
  identLabel_ = addSubview(std::make_unique<platform::Label>());
  identLabel_->setFont(fonts.systemFont(11));
  identLabel_->setTextColor(QColor(112, 112, 112));
  identLabel_->setTextAlignment(platform::TextAlignment::Right);
  progressView_ = addSubview(std::make_unique<platform::ProgressView>());
  progressView_->setProgressTintColor(Qt::green);
  progressView_->setHidden(true);
  // The card's parts are drawn, not touched: taps go to the button.
  for (platform::View* v : std::initializer_list<platform::View*>{imageV_, nameLabel_, sizeLabel_,
                                                                  identLabel_, progressView_}) {
    v->setUserInteractionEnabled(false);
  }
}

NoxFileButton::~NoxFileButton() = default;

// The unit is chosen by thousands of bytes, while the MB figure divides by 1024 and then 1000. So
// 500000 gives "500.0KB", exactly 1000000 still gives "1000.0KB", and 2048000 gives "2.0MB".
std::string NoxFileButton::sizeText(std::int64_t bytes) {
  const double kb = static_cast<double>(bytes) / 1000.0;
  char text[64];
  if (kb > 1000) {
    // In floating point: whole-number division would print the wrong figure.
    std::snprintf(text, sizeof text, "%.1fMB", static_cast<double>(bytes) / 1024.0 / 1000.0);
  } else {
    std::snprintf(text, sizeof text, "%.1fKB", kb);
  }
  return text;
}

void NoxFileButton::setMessageModel(const std::shared_ptr<KoxMessageModel>& model) {
  // Without a model or message the card keeps whatever it showed before.
  if (!model || !model->message) return;
  // A link that cannot be parsed counts as an empty object, so the card is still refilled and does
  // not keep the previous file's details.
  const platform::Json link =
      kitUtils::dictionaryWithJsonString(model->message->lnk).value_or(platform::Json::object());
  // The object test comes first because valid JSON may also be an array or a plain value. A
  // missing member is passed on as a null Json.
  const std::int64_t bytes = platform::loose::integerOf(
      link.is_object() && link.contains("s") ? link.at("s") : platform::Json());
  sizeLabel_->setText(QString::fromStdString(sizeText(bytes)));
  const int kind = platform::loose::intOf(
      link.is_object() && link.contains("x") ? link.at("x") : platform::Json());
  imageV_->setImage(NoxMessageHelper::allocationImage(kind));
  // Changes to the texts need a new layout, because the name and size labels are fitted to their
  // content there.
  nameLabel_->setText(QString::fromStdString(platform::loose::textMember(link, "n")));
  setNeedsLayout();
}

void NoxFileButton::layoutSubviews() {
  platform::Button::layoutSubviews();
  const double w = bounds().width();
  const double h = bounds().height();
  // The other parts hang on this rectangle, whose right edge is 83 and bottom 81: the name starts
  // at (93, 16) and the size at (93, 66).
  const QRectF icon(15, 13, 68, 68);
  imageV_->setFrame(icon);
  const QPointF name(icon.right() + 10, icon.top() + 3);
  // The name is fitted to a fixed width of 150, whatever the card's width.
  nameLabel_->setFrame(QRectF(name, nameLabel_->sizeThatFits(QSizeF(150, 0))));
  const QPointF size(icon.right() + 10, icon.bottom() - 15);
  sizeLabel_->setFrame(QRectF(size, sizeLabel_->sizeThatFits(QSizeF())));
  // At least one line of its font tall, so the mark is never cut.
  identLabel_->setFrame(QRectF(w - 62, icon.bottom() - 15, 40,
                               std::max(12.0, identLabel_->sizeThatFits(QSizeF(40, 0)).height())));
  // The bar sits in the middle of the room under the icon.
  const double barY = icon.bottom() + std::max(0.0, (h - icon.bottom() - 8) / 2);
  // Inset by 15 on both sides; cards narrower than 30 give a bar of zero width instead of a
  // negative one.
  progressView_->setFrame(QRectF(15, barY, std::max(0.0, w - 30), 8));
}

}  // namespace ovra
