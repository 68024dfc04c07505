/*
 * Builds a one-line input around an inner TextView, which holds the text, font and selection and
 * takes the keyboard focus. User edits come back through the private TextViewDelegate callbacks,
 * which ask the outer delegate and then emit editingChanged. Line breaks are kept out both where
 * text is set and where edits are checked. Whether the left view and clear button show depends on
 * the editing state, and for the button also on the text, so a change of either requests a layout
 * and layoutSubviews settles visibility and frames together.
 */
#include "platform/ui/TextField.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/ui/Button.h"

namespace ovra::platform {

namespace {

bool isLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

constexpr double kClearButtonSize = 19;
constexpr double kClearButtonRoom = 27;  // the button with its margins

// A grey disc with a white cross, drawn at scale 2.
Image clearButtonImage() {
  // Built on first use and then shared by all fields. Its 38 pixels at scale 2 make 19 points, the
  // same as kClearButtonSize, so change them together.
  static const Image image = [] {
    QImage pixels(QSize(38, 38), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    QPainter p(&pixels);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(199, 199, 204));
    p.drawEllipse(QRectF(0, 0, 38, 38));
    p.setPen(QPen(Qt::white, 3.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(13, 13), QPointF(25, 25));
    p.drawLine(QPointF(25, 13), QPointF(13, 25));
    // Ends painting before the pixels are handed on, so that no painter is still active on them.
    p.end();
    Image made(pixels, 2.0);
    made.setName(QStringLiteral("TextFieldClear"));
    return made;
  }();
  return image;
}

}  // namespace

TextField::TextField(const QRectF& frame) : View(frame) {
  // The view tree owns the inner view; textView_ is only a pointer to it.
  textView_ = addSubview(std::make_unique<TextView>());
  textView_->setBackgroundColor(Qt::transparent);
  textView_->setScrollEnabled(false);
  textView_->setDelegate(static_cast<TextViewDelegate*>(this));
  connect(textView_, &TextView::textChanged, this, [this] {
    // Text changes affect the layout only through the clear button, which hides while the field is
    // empty.
    if (clearButton_) setNeedsLayout();
    emit textChanged();
  });
  setNeedsLayout();
}

TextField::~TextField() {
  // The inner view outlives this part of the object; it must not call back into it.
  textView_->setDelegate(static_cast<TextViewDelegate*>(nullptr));
  // The base class would drop this connection only after the members here are gone, so it is cut
  // while they still exist.
  disconnect(textView_, nullptr, this, nullptr);
}

void TextField::setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate) {
  delegate_.set(delegate);
}

void TextField::setDelegate(TextFieldDelegate* delegate) { delegate_.set(delegate); }

QString TextField::flattened(const QString& text) {
  QString out;
  out.reserve(text.size());
  // Turns "a\r\nb\nc" into "a b c": CR LF counts as one break, while two separate breaks give two
  // spaces. The result is never longer than the input, so the reserved size is enough.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (!isLineBreak(c)) {
      out += c;
      continue;
    }
    if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
    out += u' ';
  }
  return out;
}

QString TextField::text() const { return textView_->text(); }
void TextField::setText(const QString& text) { textView_->setText(flattened(text)); }
QString TextField::placeholder() const { return textView_->placeholder(); }

void TextField::setPlaceholder(const QString& placeholder) {
  textView_->setPlaceholder(flattened(placeholder));
}

QFont TextField::font() const { return textView_->font(); }

void TextField::setFont(const QFont& font) {
  textView_->setFont(font);
  setNeedsLayout();
}

QColor TextField::textColor() const { return textView_->textColor(); }
void TextField::setTextColor(const QColor& color) { textView_->setTextColor(color); }
void TextField::setPlaceholderColor(const QColor& color) { textView_->setPlaceholderColor(color); }
ReturnKeyType TextField::returnKeyType() const { return textView_->returnKeyType(); }
void TextField::setReturnKeyType(ReturnKeyType type) { textView_->setReturnKeyType(type); }
TextRange TextField::selectedRange() const { return textView_->selectedRange(); }
void TextField::setSelectedRange(TextRange range) { textView_->setSelectedRange(range); }
bool TextField::isEditing() const { return textView_->isFirstResponder(); }
bool TextField::becomeFirstResponder() { return textView_->becomeFirstResponder(); }
bool TextField::resignFirstResponder() { return textView_->resignFirstResponder(); }

// --- Inner text view callbacks ----------------------------------------------------------------

void TextField::setLeftView(std::unique_ptr<View> view) {
  // The old view leaves the tree before its pointer is replaced; passing null just removes it.
  if (leftView_) leftView_->removeFromSuperview();
  leftView_ = view ? addSubview(std::move(view)) : nullptr;
  setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
  leftViewMode_ = mode;
  setNeedsLayout();
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
  clearButtonMode_ = mode;
  // The button is made once, on the first mode other than Never, and then kept. Going back to
  // Never only hides it at the next layout, so repeated calls add no second button or target.
  if (mode != TextFieldViewMode::Never && !clearButton_) {
    clearButton_ = addSubview(std::make_unique<Button>());
    clearButton_->setImage(clearButtonImage());
    clearButton_->setEnlargedEdge(4);
    clearButton_->addTarget(kControlEventTouchUpInside, [this](Control&) { clearText(); });
  }
  setNeedsLayout();
}

bool TextField::showsIn(TextFieldViewMode mode) const {
  switch (mode) {
    case TextFieldViewMode::Never:
      return false;
    case TextFieldViewMode::WhileEditing:
      return isEditing();
    case TextFieldViewMode::UnlessEditing:
      return !isEditing();
    case TextFieldViewMode::Always:
      return true;
  }
  // Reached only by a value outside the enumerators.
  return false;
}

void TextField::clearText() {
  if (text().isEmpty()) return;
  auto d = delegate_.lock();
  // The whole text in UTF-16 units, offered to the delegate as a deletion with an empty
  // replacement, the same form as a deletion by keyboard.
  const TextRange all{0, static_cast<std::size_t>(text().size())};
  if (d && !d->shouldChangeCharactersInRange(*this, all, QString())) return;
  // The text is replaced from code here, so editingChanged is emitted by hand to report the tap as
  // a user edit.
  textView_->setText(QString());
  emit editingChanged();
}

bool TextField::textViewShouldBeginEditing(TextView&) {
  auto d = delegate_.lock();
  // Without a delegate the answer is yes.
  return !d || d->textFieldShouldBeginEditing(*this);
}

void TextField::textViewDidBeginEditing(TextView&) {
  // Starting to edit can show or hide an accessory whose mode is WhileEditing or UnlessEditing, so
  // this is requested even without a delegate.
  setNeedsLayout();
  if (auto d = delegate_.lock()) d->textFieldDidBeginEditing(*this);
}

bool TextField::textViewShouldEndEditing(TextView&) {
  auto d = delegate_.lock();
  return !d || d->textFieldShouldEndEditing(*this);
}

void TextField::textViewDidEndEditing(TextView&) {
  setNeedsLayout();
  if (auto d = delegate_.lock()) d->textFieldDidEndEditing(*this);
}

bool TextField::shouldChangeTextInRange(TextView& textView, TextRange range,
                                        const QString& replacement) {
  // A replacement that is just one line break counts as the return key, even if it was pasted. The
  // edit is refused whatever the delegate answers.
  if (replacement == u"\n" || replacement == u"\r" || replacement == u"\r\n") {
    if (auto d = delegate_.lock()) d->textFieldShouldReturn(*this);
    return false;
  }
  // Pasting "a\nb" is refused here, then replaceSelection offers "a b", which equals its own
  // flattened form and so goes on to the delegate. Flattened text holds no breaks, so this repeats
  // at most once. The range must be the selection because that is what replaceSelection replaces.
  const QString flat = flattened(replacement);
  if (flat != replacement) {
    // Pasted or typed text with breaks goes in again flattened, through this same check.
    if (range == textView.selectedRange()) textView.replaceSelection(flat);
    return false;
  }
  auto d = delegate_.lock();
  return !d || d->shouldChangeCharactersInRange(*this, range, replacement);
}

void TextField::textViewDidChange(TextView&) { emit editingChanged(); }

// --- Layout -----------------------------------------------------------------------------------

QSizeF TextField::sizeThatFits(const QSizeF& size) const {
  // A width of 0 or less means no offer, so the current width is kept; the offered height is not
  // used.
  const double width = size.width() > 0 ? size.width() : bounds().width();
  // A font height of 16.4 gives 17 + 12 = 29.
  return QSizeF(width, std::ceil(QFontMetricsF(textView_->font()).height()) + 12);
}

void TextField::layoutSubviews() {
  View::layoutSubviews();
  const QRectF b = bounds();
  // In a field 36 high a line of 17 gets 9.5 above it. A field lower than its line gets 0, so the
  // text starts at the top edge.
  const double line = std::ceil(QFontMetricsF(textView_->font()).height());
  // One line, centred vertically as a text field shows it.
  const double top = std::max(0.0, (b.height() - line) / 2);
  QRectF textFrame = b;
  if (leftView_) {
    const bool shown = showsIn(leftViewMode_);
    leftView_->setHidden(!shown);
    // Read from bounds, so the left view keeps the size it came with and only its position is set.
    const QSizeF size = leftView_->bounds().size();
    leftView_->setFrame(QRectF(0, (b.height() - size.height()) / 2, size.width(), size.height()));
    // A hidden left view takes no room. The limit at the right edge keeps a wide one from giving
    // the text a negative width.
    if (shown) textFrame.setLeft(std::min(b.right(), size.width()));
  }
  if (clearButton_) {
    const bool shown = showsIn(clearButtonMode_) && !text().isEmpty();
    clearButton_->setHidden(!shown);
    // Centres the button in its room: in a field 300 wide it spans 277 to 296, 4 from the edge and
    // 4 from the text, which ends at 273.
    clearButton_->setFrame(QRectF(b.right() - (kClearButtonRoom + kClearButtonSize) / 2,
                                  (b.height() - kClearButtonSize) / 2, kClearButtonSize,
                                  kClearButtonSize));
    // Must follow the left view's step, since the text's right edge may not pass the left edge set
    // there.
    if (shown) textFrame.setRight(std::max(textFrame.left(), b.right() - kClearButtonRoom));
  }
  textView_->setFrame(textFrame);
  const EdgeInsets inset{top, paddingLeft_, 0, 0};
  // Set only when it differs, so a repeated layout does not touch the inner view's inset
  // needlessly.
  if (textView_->textContainerInset() != inset) textView_->setTextContainerInset(inset);
}

void TextField::setPaddingLeft(double padding) {
  // Negative padding counts as 0; the new value reaches the inner view in layoutSubviews.
  paddingLeft_ = std::max(0.0, padding);
  setNeedsLayout();
}

std::string TextField::debugDescription() const {
  std::string out = "text=\"" + text().toStdString() + "\"";
  // The placeholder is listed only while it is showing.
  if (textView_->isShowingPlaceholder()) {
    out += " placeholder=\"" + placeholder().toStdString() + "\"";
  }
  return out;
}

}  // namespace ovra::platform
