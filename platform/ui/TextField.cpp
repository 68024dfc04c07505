#include "platform/ui/TextField.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace ovra::platform {

namespace {

bool isLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

}  // namespace

TextField::TextField(const QRectF& frame) : View(frame) {
  textView_ = addSubview(std::make_unique<TextView>());
  textView_->setBackgroundColor(Qt::transparent);
  textView_->setScrollEnabled(false);
  textView_->setDelegate(static_cast<TextViewDelegate*>(this));
  connect(textView_, &TextView::textChanged, this, [this] { emit textChanged(); });
  setNeedsLayout();
}

TextField::~TextField() {
  // The inner view outlives this part of the object; it must not call back into it.
  textView_->setDelegate(static_cast<TextViewDelegate*>(nullptr));
  disconnect(textView_, nullptr, this, nullptr);
}

void TextField::setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate) {
  delegate_.set(delegate);
}

void TextField::setDelegate(TextFieldDelegate* delegate) { delegate_.set(delegate); }

QString TextField::flattened(const QString& text) {
  QString out;
  out.reserve(text.size());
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

bool TextField::textViewShouldBeginEditing(TextView&) {
  auto d = delegate_.lock();
  return !d || d->textFieldShouldBeginEditing(*this);
}

void TextField::textViewDidBeginEditing(TextView&) {
  if (auto d = delegate_.lock()) d->textFieldDidBeginEditing(*this);
}

bool TextField::textViewShouldEndEditing(TextView&) {
  auto d = delegate_.lock();
  return !d || d->textFieldShouldEndEditing(*this);
}

void TextField::textViewDidEndEditing(TextView&) {
  if (auto d = delegate_.lock()) d->textFieldDidEndEditing(*this);
}

bool TextField::shouldChangeTextInRange(TextView& textView, TextRange range,
                                        const QString& replacement) {
  if (replacement == u"\n" || replacement == u"\r" || replacement == u"\r\n") {
    if (auto d = delegate_.lock()) d->textFieldShouldReturn(*this);
    return false;
  }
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
  const double width = size.width() > 0 ? size.width() : bounds().width();
  return QSizeF(width, std::ceil(QFontMetricsF(textView_->font()).height()) + 12);
}

void TextField::layoutSubviews() {
  View::layoutSubviews();
  const QRectF b = bounds();
  const double line = std::ceil(QFontMetricsF(textView_->font()).height());
  // One line, centred vertically as a text field shows it.
  const double top = std::max(0.0, (b.height() - line) / 2);
  textView_->setFrame(b);
  const EdgeInsets inset{top, paddingLeft_, 0, 0};
  if (textView_->textContainerInset() != inset) textView_->setTextContainerInset(inset);
}

void TextField::setPaddingLeft(double padding) {
  paddingLeft_ = std::max(0.0, padding);
  setNeedsLayout();
}

std::string TextField::debugDescription() const {
  std::string out = "text=\"" + text().toStdString() + "\"";
  if (textView_->isShowingPlaceholder()) {
    out += " placeholder=\"" + placeholder().toStdString() + "\"";
  }
  return out;
}

}  // namespace ovra::platform
