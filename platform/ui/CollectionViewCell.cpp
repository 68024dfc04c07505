/*
 * Holds one item's state and a content view kept at the cell's size; both state setters ask for a
 * redraw.
 */
#include "platform/ui/CollectionViewCell.h"

namespace ovra::platform {

CollectionViewCell::CollectionViewCell(const QString& reuseIdentifier)
    : View(QRectF(0, 0, 50, 50)), reuseIdentifier_(reuseIdentifier) {
  contentView_ = addSubview(std::make_unique<View>(bounds()));
}

CollectionViewCell::~CollectionViewCell() = default;

void CollectionViewCell::setSelected(bool selected) {
  selected_ = selected;
  setNeedsDisplay();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void CollectionViewCell::prepareForReuse() {
  // Goes through the virtual setters, so a subclass that overrides them also resets its own look.
  setSelected(false);
  setHighlighted(false);
}

void CollectionViewCell::layoutSubviews() {
  View::layoutSubviews();
  // Follows each new cell size, replacing the initial 50 by 50.
  contentView_->setFrame(bounds());
}

std::string CollectionViewCell::debugDescription() const {
  std::string out = "reuse=\"" + reuseIdentifier_.toStdString() + "\"";
  if (selected_) out += " selected";
  return out;
}

}  // namespace ovra::platform
