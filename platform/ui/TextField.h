// A one-line text input: an inner TextView (first responder through this layer's tracking)
// whose edits are offered to a TextFieldDelegate, with a placeholder shown while empty. Line
// breaks never enter the text: return goes to textFieldShouldReturn, pasted ones become
// spaces. Owned like any view; the delegate is not owned.
//
//   auto* field = bar->addSubview(std::make_unique<TextField>(QRectF(0, 0, 300, 36)));
//   field->setPlaceholder("Search");  field->setDelegate(this);
//   connect(field, &TextField::editingChanged, ...);
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <memory>
#include <string>

#include "platform/foundation/Text.h"
#include "platform/ui/DelegatePointer.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/View.h"

namespace ovra::platform {

class TextField : public View, private TextViewDelegate {
  Q_OBJECT

 public:
  explicit TextField(const QRectF& frame = QRectF());
  ~TextField() override;

  void setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate);
  void setDelegate(TextFieldDelegate* delegate);
  TextFieldDelegate* delegate() const { return delegate_.get(); }

  // Programmatic: no delegate calls; line breaks become spaces.
  QString text() const;
  void setText(const QString& text);
  QString placeholder() const;
  void setPlaceholder(const QString& placeholder);
  QFont font() const;
  void setFont(const QFont& font);
  QColor textColor() const;
  void setTextColor(const QColor& color);
  void setPlaceholderColor(const QColor& color);
  // Room between the left edge and the text (placeholder and caret included).
  double paddingLeft() const { return paddingLeft_; }
  void setPaddingLeft(double padding);
  ReturnKeyType returnKeyType() const;
  void setReturnKeyType(ReturnKeyType type);
  TextRange selectedRange() const;
  void setSelectedRange(TextRange range);

  // The field is editing while its inner text view is the first responder.
  bool isEditing() const;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  // The view that receives keyboard input.
  TextView& textView() { return *textView_; }

  // Replaces line breaks (CR LF, CR, LF, U+2028, U+2029) by spaces.
  static QString flattened(const QString& text);

  QSizeF sizeThatFits(const QSizeF& size) const override;
  void layoutSubviews() override;
  std::string debugDescription() const override;

 signals:
  // After every change of the text, programmatic or typed.
  void textChanged();
  // After each user edit the delegate allowed.
  void editingChanged();

 private:
  bool textViewShouldBeginEditing(TextView& textView) override;
  void textViewDidBeginEditing(TextView& textView) override;
  bool textViewShouldEndEditing(TextView& textView) override;
  void textViewDidEndEditing(TextView& textView) override;
  bool shouldChangeTextInRange(TextView& textView, TextRange range,
                               const QString& replacement) override;
  void textViewDidChange(TextView& textView) override;

  DelegatePointer<TextFieldDelegate> delegate_;
  TextView* textView_ = nullptr;
  double paddingLeft_ = 0;
};

}  // namespace ovra::platform
