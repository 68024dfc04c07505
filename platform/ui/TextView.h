// An editable, scrolling block of attributed text on a QGraphicsTextItem/QTextDocument.
// Keyboard input arrives as first responder (tracked by the window, not Qt focus) through
// insertText/deleteBackward/keyPressed; every such edit asks the delegate first. A desktop
// input method's composition (marked text, e.g. pinyin before it becomes 你好) is shown
// underlined at the caret without entering the text or asking the delegate; its commit is
// entered like typed text. Attachments (e.g. emoji pictures) keep their payload through
// edits, copy and read-back. A placeholder shows while the text is empty.
//
//   auto* tv = bar->addSubview(std::make_unique<TextView>(QRectF(0, 0, 300, 40)));
//   tv->setDelegate(this);
//   tv->setFont(font);  tv->becomeFirstResponder();
//   window.sendText("hi");   // -> shouldChangeTextInRange({0,0}, "hi"), textViewDidChange
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <memory>

#include "platform/foundation/Text.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/DelegatePointer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextViewDelegate.h"

class QGraphicsTextItem;
class QTextBlock;
class QTextDocument;

namespace ovra::platform {

enum class ReturnKeyType { Default, Go, Search, Send, Done, Next };

class TextView : public ScrollView {
  Q_OBJECT

 public:
  explicit TextView(const QRectF& frame = QRectF());
  ~TextView() override;

  void setDelegate(const std::shared_ptr<TextViewDelegate>& delegate);
  void setDelegate(TextViewDelegate* delegate);
  TextViewDelegate* delegate() const { return delegate_.get(); }

  // --- Content (programmatic: no delegate calls) ------------------------------------------
  QString text() const;
  void setText(const QString& text);
  // A copy of the text storage.
  AttributedString attributedText() const;
  void setAttributedText(const AttributedString& text);
  // The text storage itself, to read without the copy attributedText makes.
  const QTextDocument& document() const { return *doc_; }
  // Replaces characters of the text storage directly (no delegate calls, caret kept in place
  // or moved back with the removed text).
  void replaceProgrammatically(TextRange range, const AttributedString& replacement);
  std::size_t length() const;

  QFont font() const { return font_; }
  // Also applied over the whole current text.
  void setFont(const QFont& font);
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& color);
  EdgeInsets textContainerInset() const { return inset_; }
  void setTextContainerInset(const EdgeInsets& inset);
  // When set, emoji drawn from the colour font take the look of emoji pictures one line high
  // (emojitext::emojiLook) around each change, in one layout whatever else the text holds;
  // only formats change, never the characters, the selection or a composition.
  bool fitsFontEmoji() const { return fitsFontEmoji_; }
  void setFitsFontEmoji(bool fits);
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable) { selectable_ = selectable; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  // When set, the return key does nothing while the text is empty (nothing to send).
  bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
  void setEnablesReturnKeyAutomatically(bool enables) { enablesReturnKeyAutomatically_ = enables; }
  // Drawn in the view's font at the text's place while the text is empty and nothing is
  // being composed; never part of the text.
  QString placeholder() const { return placeholder_; }
  void setPlaceholder(const QString& placeholder);
  QColor placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(const QColor& color);
  // Colour of the caret; invalid (the default) leaves it as the text layout draws it.
  QColor tintColor() const { return tintColor_; }
  void setTintColor(const QColor& color);
  bool isShowingPlaceholder() const;

  // --- Input method composition -----------------------------------------------------------
  // The text being composed (empty when none) and the caret inside it (UTF-16).
  QString markedText() const { return markedText_; }
  int markedTextCaret() const { return markedCaret_; }
  // Shows text as the composition at the caret (replacing any earlier one); "" ends it.
  void setMarkedText(const QString& text, int caret);
  // Drops the composition without entering it.
  void unmarkText();
  bool inputMethodEvent(const QInputMethodEvent& event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // --- Selection --------------------------------------------------------------------------
  TextRange selectedRange() const { return selection_; }
  // Clamped to the text; reports textViewDidChangeSelection when it changes.
  void setSelectedRange(TextRange range);
  // Offset of the position closest to point (bounds coordinates).
  std::size_t closestPositionToPoint(const QPointF& point) const;
  // Caret rectangle at offset (bounds coordinates).
  QRectF caretRectForPosition(std::size_t offset) const;
  void scrollRangeToVisible(TextRange range);

  // --- User edits (go through the delegate) -----------------------------------------------
  bool insertText(const QString& text) override;
  bool deleteBackward() override;
  bool keyPressed(const KeyPress& key) override;
  // Replaces the selection with text as if typed (asks the delegate).
  bool replaceSelection(const QString& text);
  virtual void copy();
  virtual void cut();
  virtual void paste();
  void selectAll();
  // Plain text of part of the text for the pasteboard: attachments whose payload is text
  // contribute it, others nothing (Pasteboard::plainText).
  virtual QString plainTextForCopy(const AttributedString& text) const;

  // --- First responder --------------------------------------------------------------------
  bool canBecomeFirstResponder() const override { return editable_ || selectable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // Height the text needs at width (content plus container insets).
  QSizeF sizeThatFits(const QSizeF& size) const override;
  // Width and height the text needs, at most size's width: a short line gives a narrow field
  // (content plus container insets).
  QSizeF sizeThatFitsText(const QSizeF& size) const;
  // The height of one line of the text as it is laid out (its first line; the font's line
  // spacing while it holds none): a fallback face for some characters makes lines taller.
  double lineHeight() const;
  void layoutSubviews() override;
  void draw(QPainter& painter) override;
  std::string debugDescription() const override;

  void touchesBegan(const Touches& touches, const TouchEvent& event) override;
  void touchesEnded(const Touches& touches, const TouchEvent& event) override;

 signals:
  // After every change of the text, programmatic or typed.
  void textChanged();
  void selectionChanged();

 protected:
  // The scene's own overload stays reachable; the window delivers composition through ours.
  using QGraphicsItem::inputMethodEvent;
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;
  void contentOffsetDidChange() override;
  void boundsSizeDidChange(const QSizeF& oldSize) override;

 private:
  bool userEdit(TextRange range, const AttributedString* rich, const QString& plain);
  void applyEdit(TextRange range, const AttributedString* rich, const QString& plain);
  void installDocument(std::unique_ptr<QTextDocument> doc);
  void contentChanged();
  // Brings an offset the content no longer reaches back within it.
  void keepOffsetWithinContent();
  // Restyles the emoji a change now spanning from..to can have changed (fitsFontEmoji), as
  // one edit of the document.
  void fitFontEmoji(int from, int to);
  void changeSelection(TextRange range, bool notify);
  TextRange clamp(TextRange range) const;
  // The bounds between the top and bottom insets, where scrolled text shows.
  QRectF insetBounds() const;
  QPointF textOrigin() const;
  // Shows the composition in the layout of the block holding the caret, with the input
  // method's formats when it sent some.
  void applyMarkedText(const QInputMethodEvent* event);
  void clearMarkedText();
  // Caret rectangle at a position of a block's layout (which includes the composition).
  QRectF caretRectInLayout(const QTextBlock& block, int layoutPosition) const;
  void inputStateChanged() const;

  DelegatePointer<TextViewDelegate> delegate_;
  std::unique_ptr<QTextDocument> doc_;
  // Holds and lays out the document; hidden, the view draws the text itself so that
  // renderToImage and clipping see it like any view content. Destroyed before doc_.
  std::unique_ptr<QGraphicsTextItem> textItem_;
  QFont font_;
  QColor textColor_ = Qt::black;
  EdgeInsets inset_{8, 0, 8, 0};
  bool editable_ = true;
  bool selectable_ = true;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  bool enablesReturnKeyAutomatically_ = false;
  bool fitsFontEmoji_ = false;
  TextRange selection_{0, 0};
  bool editing_ = false;
  QString placeholder_;
  QColor placeholderColor_ = QColor(199, 199, 205);
  QColor tintColor_;
  QString markedText_;
  int markedCaret_ = 0;
  int markedPosition_ = -1;  // document position the composition is shown at
};

}  // namespace ovra::platform
