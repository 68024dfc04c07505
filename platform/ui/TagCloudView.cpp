/*
 * Places tags as chips in wrapped lines, draws them and finds the one under a tap. Measuring,
 * drawing and hit testing all go through the static tagFrames, which is recomputed on each call,
 * so the three cannot disagree. Frame i belongs to tag i, and the index handed to onTagTapped
 * relies on that order.
 */
#include "platform/ui/TagCloudView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/ui/TapGestureRecognizer.h"

namespace ovra::platform {

TagCloudView::TagCloudView(Config config) : config_(config) {
  addGestureRecognizer(std::make_unique<TapGestureRecognizer>([this](TapGestureRecognizer& tap) {
    if (!config_.selectionEnabled || !onTagTapped) return;
    const int index = tagIndexAt(tap.locationInView(this));
    if (index >= 0) onTagTapped(index, tags_[static_cast<std::size_t>(index)]);
  }));
}

QSizeF TagCloudView::tagSize(const Tag& tag, double lineWidth) {
  QFontMetricsF metrics(tag.style.font);
  double width = std::ceil(metrics.horizontalAdvance(tag.text)) + tag.style.extraSpace.width();
  const double height = std::ceil(metrics.height()) + tag.style.extraSpace.height();
  if (lineWidth > 0) width = std::min(width, lineWidth);
  return QSizeF(width, height);
}

std::vector<QRectF> TagCloudView::tagFrames(const std::vector<Tag>& tags, const Config& config,
                                            double width) {
  std::vector<QRectF> frames;
  frames.reserve(tags.size());
  const double left = config.contentInsets.left;
  const double right = width - config.contentInsets.right;
  const double lineWidth = std::max(0.0, right - left);
  double x = left;
  double y = config.contentInsets.top;
  double lineHeight = 0;
  for (const Tag& tag : tags) {
    const QSizeF size = tagSize(tag, lineWidth);
    // With no insets, width 100 and spacing 8, chips 60 and 30 wide share a line (68 + 30 = 98),
    // while a following chip of 40 wraps because 106 + 40 exceeds 100. The test x > left keeps the
    // first chip of a line from wrapping, which would leave an empty line above it.
    if (x > left && x + size.width() > right) {
      x = left;
      y += lineHeight + config.verticalSpacing;
      lineHeight = 0;
    }
    frames.emplace_back(x, y, size.width(), size.height());
    x += size.width() + config.horizontalSpacing;
    lineHeight = std::max(lineHeight, size.height());
  }
  return frames;
}

double TagCloudView::contentHeight(const std::vector<Tag>& tags, const Config& config,
                                   double width) {
  if (tags.empty()) return 0;
  double bottom = 0;
  // Checks every frame, as the tallest chip of the last line need not be the last one.
  for (const QRectF& frame : tagFrames(tags, config, width))
    bottom = std::max(bottom, frame.bottom());
  return bottom + config.contentInsets.bottom;
}

void TagCloudView::setTags(std::vector<Tag> tags) {
  tags_ = std::move(tags);
  setNeedsDisplay();
}

void TagCloudView::setConfig(const Config& config) {
  config_ = config;
  setNeedsDisplay();
}

int TagCloudView::tagIndexAt(QPointF point) const {
  const auto frames = tagFrames();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // A point in the spacing between chips matches no frame and gives -1.
    if (frames[i].contains(point)) return static_cast<int>(i);
  }
  return -1;
}

void TagCloudView::draw(QPainter& painter) {
  const auto frames = tagFrames();
  painter.setRenderHint(QPainter::Antialiasing);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Tag& tag = tags_[i];
    QPainterPath chip;
    chip.addRoundedRect(frames[i], tag.style.cornerRadius, tag.style.cornerRadius);
    painter.fillPath(chip, tag.style.backgroundColor);
    painter.setPen(tag.style.textColor);
    painter.setFont(tag.style.font);
    // The text gets the chip's width less extraSpace: a chip of 57 leaves 41 for an advance of
    // 40.3, so nothing is cut. Only a chip limited to the line width is elided.
    painter.drawText(frames[i], Qt::AlignCenter | Qt::TextSingleLine,
                     QFontMetricsF(tag.style.font)
                         .elidedText(tag.text, Qt::ElideRight,
                                     frames[i].width() - tag.style.extraSpace.width()));
  }
}

}  // namespace ovra::platform
