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

class Button;

// When a text field shows an accessory view (its left view, its clear button).
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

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

  // A view at the left edge (kept at its own size, centred vertically), shown by its mode;
  // the text starts after it.
  View* leftView() const { return leftView_; }
  void setLeftView(std::unique_ptr<View> view);
  TextFieldViewMode leftViewMode() const { return leftViewMode_; }
  void setLeftViewMode(TextFieldViewMode mode);
  // A round clear button at the right edge, shown by its mode while there is text; a tap
  // empties the field as a user edit.
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode mode);
  // The clear button (nullptr until a mode other than Never was set).
  Button* clearButton() const { return clearButton_; }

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

  bool showsIn(TextFieldViewMode mode) const;
  void clearText();

  DelegatePointer<TextFieldDelegate> delegate_;
  TextView* textView_ = nullptr;
  double paddingLeft_ = 0;
  View* leftView_ = nullptr;
  TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never;
  Button* clearButton_ = nullptr;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
};

}  // namespace ovra::platform
