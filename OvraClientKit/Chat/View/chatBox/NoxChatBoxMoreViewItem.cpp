/*
 * Builds a tile from a button and a label and keeps both placed for the current size. The
 * constructor creates the two children, and the setters then fill them in. Placement runs on
 * construction, on layout and on each size change, and it computes everything from the width, so
 * repeating it does no harm.
 */
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreViewItem.h"

#include <QFontMetricsF>
#include <algorithm>

#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace ovra {

NoxChatBoxMoreViewItem::NoxChatBoxMoreViewItem(const QRectF& frame) : View(frame) {
  button();
  titleLabel();
  placeSubviews();
}

NoxChatBoxMoreViewItem::~NoxChatBoxMoreViewItem() = default;

// Gives the item no frame; the board sizes it to kSize when it lays out the grid.
std::unique_ptr<NoxChatBoxMoreViewItem> NoxChatBoxMoreViewItem::createChatBoxMoreItemWithTitle(
    const QString& title, const QString& imageName, int index, int type) {
  auto item = std::make_unique<NoxChatBoxMoreViewItem>();
  item->setTitle(title);
  item->setImageName(imageName);
  item->setIndex(index);
  item->setItemType(type);
  return item;
}

platform::Button* NoxChatBoxMoreViewItem::button() {
  if (button_) return button_;
  auto b = std::make_unique<platform::Button>();
  b->setClipsToBounds(true);
  b->setCornerRadius(12);
  b->setBackgroundColor(Qt::white);
  // Leaves the icon 32 of the button's 56 points each way.
  b->setImageEdgeInsets(platform::EdgeInsets{12, 12, 12, 12});
  button_ = addSubview(std::move(b));
  return button_;
}

platform::Label* NoxChatBoxMoreViewItem::titleLabel() {
  if (titleLabel_) return titleLabel_;
  auto label = std::make_unique<platform::Label>();
  label->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 14));
  label->setTextColor(QColor(89, 89, 89));
  label->setTextAlignment(platform::TextAlignment::Center);
  titleLabel_ = addSubview(std::move(label));
  return titleLabel_;
}

// Being const, it cannot create the label and relies on the constructor having done so.
QString NoxChatBoxMoreViewItem::title() const { return titleLabel_->text(); }

void NoxChatBoxMoreViewItem::setTitle(const QString& title) { titleLabel()->setText(title); }

void NoxChatBoxMoreViewItem::setImageName(const QString& imageName) {
  imageName_ = imageName;
  button()->setImage(platform::Image::named(imageName), platform::kControlStateNormal);
}

// The button needs the tag as well, because it is the button that arrives as sender in a tap
// handler.
void NoxChatBoxMoreViewItem::setItemTag(int tag) {
  setTag(tag);
  button()->setTag(tag);
}

void NoxChatBoxMoreViewItem::layoutSubviews() {
  View::layoutSubviews();
  placeSubviews();
}

void NoxChatBoxMoreViewItem::boundsSizeDidChange(const QSizeF&) { placeSubviews(); }

// At a width of 56 the button fills the top square and the title is centred at y 75.5. A 20-point
// line then runs from 65.5 to 85.5, still within the tile's 88.
void NoxChatBoxMoreViewItem::placeSubviews() {
  const double w = bounds().width();
  button()->setFrame(QRectF((w - kButtonSide) / 2, 0, kButtonSide, kButtonSide));
  platform::Label* label = titleLabel();
  // The title's line is taller than its 15-point strip; labels that drew past
  // their bounds would clip here, so the strip grows to one line around the same centre.
  const double line = std::max(15.0, QFontMetricsF(label->font()).height());
  label->setFrame(QRectF(-5, kButtonSide + 12 + 7.5 - line / 2, w + 20, line));
  // Overrides the x given above: the label is 20 wider than the tile, so it now sticks out 10 on
  // either side.
  label->setCenter(QPointF(w / 2, label->center().y()));
}

}  // namespace ovra
