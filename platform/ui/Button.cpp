/*
 * Draws a button from per-state tables and runs the timer behind an animated background. The
 * setters here store a value and ask for a redraw; draw() then resolves each table through
 * lookup() for the current state and paints background, image and title in that order. The timer
 * chain in scheduleBackgroundFrame() advances backgroundFrame_, and draw() swaps that frame in for
 * the first one kept in the table. titleSize() feeds both sizeThatFits() and draw(), so measured
 * and painted text use the same font.
 */
#include "platform/ui/Button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/EmojiLayoutFace.h"
#include "platform/ui/FontAliases.h"

namespace ovra::platform {
namespace {

// The title on one line centred in area, as QPainter::drawText centres it; glyphs Qt would
// draw from the colour emoji face are laid out in its stand-in and drawn after the line.
void drawTitleLine(QPainter& painter, const QRectF& area, const QString& title) {
  const QList<QTextLayout::FormatRange> standIn =
      EmojiLayoutFace::standInFormats(title, painter.font());
  if (standIn.isEmpty()) {
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, title);
    return;
  }
  // Only one line is created below, so a line separator left in the text would end the title
  // there.
  QString text = title;
  text.replace(QChar(u'\n'), QChar(u' ')).replace(QChar::LineSeparator, QChar(u' '));
  QTextLayout layout(text, painter.font());
  layout.setFormats(standIn);
  // Keeps the shaped text after endLayout(); Qt may otherwise drop it and shape it again for
  // drawing.
  layout.setCacheEnabled(true);
  QTextOption option;
  option.setTextDirection(painter.layoutDirection());
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // 16777216 units is far wider than a title, so the line does not wrap; centring uses the text's
  // advance, not this width.
  line.setLineWidth(0x01000000);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  // A 40 wide line in an area 60 wide at x 300 starts at 300 + (60 - 40) / 2 = 310.
  const QPointF at(area.x() + (area.width() - line.horizontalAdvance()) / 2,
                   area.y() + (area.height() - (line.ascent() + line.descent())) / 2);
  layout.draw(&painter, at);
  EmojiLayoutFace::drawPictures(painter, layout, at);
}

}  // namespace

Button::Button(const QRectF& frame) : Control(frame), font_(FontAliases::shared().systemFont(15)) {
  titleColors_[kControlStateNormal] = Qt::white;
}

Button::~Button() = default;

// The exact state, then the state without highlighted, then selected alone, then normal.
template <class T>
const T* Button::lookup(const std::map<unsigned, T>& table, unsigned state) {
  // For disabled, selected and highlighted together the tries are that exact set, disabled with
  // selected, selected, then normal. Repeated entries only cost a second search.
  const unsigned tries[] = {state, state & ~kControlStateHighlighted, state & kControlStateSelected,
                            kControlStateNormal};
  for (unsigned s : tries) {
    auto it = table.find(s);
    if (it != table.end()) return &it->second;
  }
  // Reached when not even the normal state has an entry; each caller then supplies its own
  // default.
  return nullptr;
}

void Button::setTitle(const QString& title, unsigned state) {
  titles_[state] = title;
  setNeedsDisplay();
}

QString Button::titleForState(unsigned state) const {
  const QString* t = lookup(titles_, state);
  return t ? *t : QString();
}

void Button::setTitleColor(const QColor& color, unsigned state) {
  titleColors_[state] = color;
  setNeedsDisplay();
}

QColor Button::titleColorForState(unsigned state) const {
  const QColor* c = lookup(titleColors_, state);
  return c ? *c : QColor(Qt::white);
}

void Button::setImage(const Image& image, unsigned state) {
  images_[state] = image;
  setNeedsDisplay();
}

Image Button::imageForState(unsigned state) const {
  const Image* i = lookup(images_, state);
  return i ? *i : Image();
}

void Button::setBackgroundImage(const Image& image, unsigned state) {
  // The animation belongs to the normal state, so a background set for another state leaves it
  // running.
  if (state == kControlStateNormal) stopBackgroundAnimation();
  backgrounds_[state] = image;
  setNeedsDisplay();
}

void Button::setAnimatedBackgroundImage(std::vector<Image> frames, std::vector<double> durations) {
  stopBackgroundAnimation();
  // The first frame is copied before the vector is moved from below. An empty list leaves a null
  // image, and a single frame stays a still background with no timer.
  backgrounds_[kControlStateNormal] = frames.empty() ? Image() : frames.front();
  if (frames.size() > 1) {
    backgroundFrames_ = std::move(frames);
    backgroundDurations_ = std::move(durations);
    scheduleBackgroundFrame();
  }
  setNeedsDisplay();
}

int Button::backgroundFrameIndex() const {
  return backgroundFrames_.empty() ? -1 : backgroundFrame_;
}

// The timer is cancelled before the frames go, because its callback takes a remainder by their
// count, which must not be zero. The index returns to 0 so that it is valid for the next list.
void Button::stopBackgroundAnimation() {
  backgroundTimer_.cancel();
  backgroundFrames_.clear();
  backgroundDurations_.clear();
  backgroundFrame_ = 0;
}

// Arms one shot for the frame on show; the callback steps on and arms the next. With three frames
// and durations {0.05}, frame 0 lasts 0.05 s and frames 1 and 2 last 0.1 s each.
void Button::scheduleBackgroundFrame() {
  const auto i = static_cast<std::size_t>(backgroundFrame_);
  double seconds = i < backgroundDurations_.size() ? backgroundDurations_[i] : 0;
  // Written as a negated comparison so that NaN also gets the default.
  if (!(seconds > 0)) seconds = 0.1;
  // The floor of 1 ms keeps a tiny positive time from becoming a zero delay and a timer that fires
  // without pause.
  const auto delay = std::max<Duration>(durationFromSeconds(seconds), std::chrono::milliseconds(1));
  backgroundTimer_ = MainQueue::current().after(delay, [this] {
    backgroundFrame_ = (backgroundFrame_ + 1) % static_cast<int>(backgroundFrames_.size());
    setNeedsDisplay();
    scheduleBackgroundFrame();
  });
}

Image Button::backgroundImageForState(unsigned state) const {
  const Image* i = lookup(backgrounds_, state);
  return i ? *i : Image();
}

void Button::setTitleFont(const QFont& font) {
  font_ = font;
  setNeedsDisplay();
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
  contentInsets_ = insets;
  setNeedsDisplay();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
  titleInsets_ = insets;
  setNeedsDisplay();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
  imageInsets_ = insets;
  setNeedsDisplay();
}

// An enlarged edge replaces the base test altogether. Bounds of 60 by 30 with 10 on each side
// accept x from -10 to 70 and y from -10 to 40.
bool Button::pointInside(const QPointF& point, const TouchEvent* event) const {
  if (!enlargedEdge_) return Control::pointInside(point, event);
  const EdgeInsets& e = *enlargedEdge_;
  return bounds().adjusted(-e.left, -e.top, e.right, e.bottom).contains(point);
}

QSizeF Button::titleSize() const {
  QString title = currentTitle();
  if (title.isEmpty()) return QSizeF();
  QFontMetricsF metrics(font_);
  // The height comes from the font alone, so titles in one font are equally tall whatever their
  // characters.
  return QSizeF(EmojiLayoutFace::horizontalAdvance(title, font_), metrics.height());
}

// The proposed size is ignored. A 40 by 18 title beside a 20 by 20 image, with content insets of
// 10 left and right and 5 top and bottom, gives 80 by 30. Title and image insets do not count.
QSizeF Button::sizeThatFits(const QSizeF&) const {
  QSizeF text = titleSize();
  QSizeF image = currentImage().size();
  double w = text.width() + image.width() + contentInsets_.left + contentInsets_.right;
  double h = std::max(text.height(), image.height()) + contentInsets_.top + contentInsets_.bottom;
  return QSizeF(w, h);
}

void Button::draw(QPainter& painter) {
  Image background = backgroundImageForState(state());
  // Equal cache keys mean lookup() ended at the animated normal background. A state with a picture
  // of its own does not match and shows that picture unmoving.
  if (!backgroundFrames_.empty() &&
      background.pixels().cacheKey() == backgroundFrames_.front().pixels().cacheKey()) {
    background = backgroundFrames_[static_cast<std::size_t>(backgroundFrame_)];
  }
  if (!background.isNull()) background.draw(painter, bounds());
  QRectF content = contentInsets_.inset(bounds());
  Image image = currentImage();
  QSizeF imageSize = image.isNull() ? QSizeF() : image.size();
  QSizeF text = titleSize();
  double total = imageSize.width() + text.width();
  // Image and title are centred as one block. With the centre at 50, a 20 wide image and a 40 wide
  // title, x is 20, and the title starts at 40.
  double x = content.center().x() - total / 2;
  if (!image.isNull()) {
    QRectF target(x, content.center().y() - imageSize.height() / 2, imageSize.width(),
                  imageSize.height());
    // The saved state confines the dimming to the image; the title is painted at the full opacity
    // again.
    painter.save();
    if (isHighlighted() && adjustsImage_) painter.setOpacity(painter.opacity() * 0.6);
    // Insets apply to the image's own rectangle, after the title's place is fixed by x, so they do
    // not move the title.
    image.draw(painter, imageInsets_.inset(target));
    painter.restore();
  }
  if (text.isEmpty()) return;
  QRectF titleRect(x + imageSize.width(), content.center().y() - text.height() / 2, text.width(),
                   text.height());
  // drawTitleLine() lays text out with the painter's font, so the font must be set before the
  // call.
  painter.setFont(font_);
  painter.setPen(titleColorForState(state()));
  drawTitleLine(painter, titleInsets_.inset(titleRect), currentTitle());
}

std::string Button::debugDescription() const {
  std::string out;
  QString title = currentTitle();
  if (!title.isEmpty()) out += "title=\"" + title.toStdString() + "\"";
  // Null images are left out, and the space is added only after earlier output, so the text never
  // starts with one.
  auto addImage = [&out](const char* key, const Image& image) {
    if (image.isNull()) return;
    if (!out.empty()) out += ' ';
    out += std::string(key) + "=\"" + image.name().toStdString() + "\"";
  };
  addImage("image", currentImage());
  addImage("background", backgroundImageForState(state()));
  if (isSelected()) out += out.empty() ? "selected" : " selected";
  if (!isEnabled()) out += out.empty() ? "disabled" : " disabled";
  return out;
}

}  // namespace ovra::platform
