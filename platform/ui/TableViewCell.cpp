/*
 * Lays out and paints a single row from a little stored state: selection, highlight, separator and
 * swipe offset. Setters record the state, then either request a repaint or layout or move the
 * views at once. Layout works from the back of the row to the front, and the leading image decides
 * where the labels start. The swipe offset has one routine that turns it into frames, shared by
 * dragging, animation and layout, so a relayout keeps an open row open. Subviews belong to the
 * view tree, and the members only point at them.
 */
#include "platform/ui/TableViewCell.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <chrono>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ovra::platform {

TableViewCell::TableViewCell(TableViewCellStyle style, const QString& reuseIdentifier)
    : View(QRectF(0, 0, 320, 44)), style_(style), reuseIdentifier_(reuseIdentifier) {
  contentView_ = addSubview(std::make_unique<View>(bounds()));
  contentView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  setBackgroundColor(Qt::white);
}

TableViewCell::~TableViewCell() = default;

Label& TableViewCell::textLabel() {
  if (!textLabel_) textLabel_ = contentView_->addSubview(std::make_unique<Label>());
  // Requested on every access, not just on creation, since the caller may change the returned view
  // and the frames are worked out only in layoutSubviews.
  setNeedsLayout();
  return *textLabel_;
}

Label& TableViewCell::detailTextLabel() {
  if (!detailTextLabel_) {
    detailTextLabel_ = contentView_->addSubview(std::make_unique<Label>());
    detailTextLabel_->setTextColor(QColor(128, 128, 128));
  }
  setNeedsLayout();
  return *detailTextLabel_;
}

ImageView& TableViewCell::imageView() {
  if (!imageView_) imageView_ = contentView_->addSubview(std::make_unique<ImageView>());
  setNeedsLayout();
  return *imageView_;
}

void TableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  updateBackgrounds();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  updateBackgrounds();
}

void TableViewCell::setBackgroundView(std::unique_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  // Index 0 puts the view behind contentView_. Passing null just removes the old view and clears
  // the pointer.
  backgroundView_ = view ? insertSubview(std::move(view), 0) : nullptr;
  setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::unique_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = view ? insertSubview(std::move(view), 0) : nullptr;
  // Gives the new view the current state at once, so it doesn't show on a row that is neither
  // selected nor highlighted.
  updateBackgrounds();
  setNeedsLayout();
}

void TableViewCell::updateBackgrounds() {
  const bool on =
      (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!on);
  setNeedsDisplay();
}

void TableViewCell::setSeparator(bool shown, const QColor& color) {
  if (separatorShown_ == shown && separatorColor_ == color) return;
  separatorShown_ = shown;
  separatorColor_ = color;
  setNeedsDisplay();
}

void TableViewCell::showDeleteButton(const QString& title, std::function<void()> action) {
  // Replaced on every call, while the button's target is added once and looks up deleteAction_ at
  // tap time. A reused cell therefore runs the latest action, once per tap.
  deleteAction_ = std::move(action);
  if (!deleteButton_) {
    deleteButton_ = addSubview(std::make_unique<Button>());
    deleteButton_->setAccessibilityIdentifier("delete_button");
    deleteButton_->setBackgroundColor(QColor(255, 59, 48));
    deleteButton_->setTitleColor(Qt::white);
    deleteButton_->setContentEdgeInsets(EdgeInsets{0, 15, 0, 15});
    deleteButton_->addTarget(kControlEventTouchUpInside, [this](Control&) {
      if (deleteAction_) deleteAction_();
    });
  }
  deleteButton_->setTitle(title);
  bringSubviewToFront(deleteButton_);
  // Leaves the button unhidden even at offset 0, where it sits just past the right edge, ready to
  // slide in.
  placeSwipe(false);
}

double TableViewCell::deleteButtonWidth() const {
  return deleteButton_ ? deleteButton_->sizeThatFits(bounds().size()).width() : 0;
}

void TableViewCell::setSwipeOffset(double offset, bool animated) {
  // Negative offsets become 0, so the content can't be dragged right of its resting place.
  swipeOffset_ = std::max(0.0, offset);
  if (!animated) return placeSwipe(true);
  // The cell may be destroyed before the animation completes; the guard then turns the completion
  // into a no-op.
  QPointer<TableViewCell> guard(this);
  // The button hides only once closed, so the closing animation still shows it sliding away.
  View::animate(
      std::chrono::milliseconds(250), [this] { placeSwipe(false); },
      [guard](bool) {
        if (guard) guard->placeSwipe(true);
      });
}

void TableViewCell::placeSwipe(bool hideClosed) {
  const QRectF b = bounds();
  contentView_->setFrame(b.translated(-swipeOffset_, 0));
  if (!deleteButton_) return;
  deleteButton_->setHidden(hideClosed && swipeOffset_ <= 0);
  // The button's left edge follows the content's right edge. In a 320 wide cell with an 80 wide
  // button, offset 30 places it at x 290, still 80 wide and partly outside; offset 100 places it
  // at 220 and stretches it to 100, leaving no gap.
  deleteButton_->setFrame(
      QRectF(b.width() - swipeOffset_, 0, std::max(deleteButtonWidth(), swipeOffset_), b.height()));
}

// Clears only selection, highlight and swipe. Text, images and separator stay from the previous
// row, so the code configuring the cell must set them again.
void TableViewCell::prepareForReuse() {
  selected_ = false;
  highlighted_ = false;
  updateBackgrounds();
  setSwipeOffset(0, false);
}

void TableViewCell::layoutSubviews() {
  View::layoutSubviews();
  const QRectF b = bounds();
  placeSwipe(true);
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
  const double inset = 15;
  // The image keeps its own size, capped to the row's height, centred vertically.
  double x = inset;
  if (imageView_) {
    QSizeF size = imageView_->image().isNull() ? QSizeF() : imageView_->image().size();
    // A 100 x 88 image in a 44 high row becomes 50 x 44, and x below becomes 15 + 50 + 15 = 80.
    // Without an image the labels start at 15.
    if (size.height() > b.height()) size.scale(size.width(), b.height(), Qt::KeepAspectRatio);
    imageView_->setFrame(
        QRectF(inset, (b.height() - size.height()) / 2, size.width(), size.height()));
    if (!size.isEmpty()) x = inset + size.width() + inset;
  }
  const double width = b.width() - x - inset;
  if (textLabel_ && detailTextLabel_ && style_ == TableViewCellStyle::Subtitle) {
    // The shares leave 15% free above and below: in a 44 high row the title spans 6.6 to 24.2 and
    // the detail 24.2 to 37.4.
    textLabel_->setFrame(QRectF(x, b.height() * 0.15, width, b.height() * 0.4));
    detailTextLabel_->setFrame(QRectF(x, b.height() * 0.55, width, b.height() * 0.3));
  } else if (textLabel_ && detailTextLabel_) {
    // Every style but Subtitle splits the row at its middle, the detail ending at the right inset.
    textLabel_->setFrame(QRectF(x, 0, b.width() / 2 - x, b.height()));
    detailTextLabel_->setFrame(QRectF(b.width() / 2, 0, b.width() / 2 - inset, b.height()));
    detailTextLabel_->setTextAlignment(TextAlignment::Right);
  } else if (textLabel_) {
    textLabel_->setFrame(QRectF(x, 0, width, b.height()));
  }
}

void TableViewCell::draw(QPainter& painter) {
  const QRectF b = bounds();
  // The grey fill stands in only when no selected background view exists to show the state.
  if ((selected_ || highlighted_) && !selectedBackgroundView_ &&
      selectionStyle_ != TableViewCellSelectionStyle::None) {
    painter.fillRect(b, QColor(217, 217, 217));
  }
  if (separatorShown_) {
    // Half a unit thick, inside the bottom edge: y is 43.5 in a 44 high row. Painted after the
    // fill so that it stays visible on a selected row.
    const double y = b.bottom() - 0.5;
    painter.fillRect(QRectF(b.left() + separatorInset_.left, y,
                            b.width() - separatorInset_.left - separatorInset_.right, 0.5),
                     separatorColor_);
  }
}

std::string TableViewCell::debugDescription() const {
  std::string out = "reuse=\"" + reuseIdentifier_.toStdString() + "\"";
  if (selected_) out += " selected";
  return out;
}

}  // namespace ovra::platform
