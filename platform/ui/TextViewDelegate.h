// Callbacks of a TextView (empty defaults). Edits typed, pasted or deleted by the user are
// offered to shouldChangeTextInRange first and reported by textViewDidChange after;
// programmatic changes (setText, setAttributedText, replaceProgrammatically) call neither.
#pragma once

#include <QString>

#include "platform/foundation/Text.h"

namespace ovra::platform {

class TextView;

class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;

  virtual bool textViewShouldBeginEditing(TextView& textView) { return true; }
  virtual void textViewDidBeginEditing(TextView& textView) {}
  virtual bool textViewShouldEndEditing(TextView& textView) { return true; }
  virtual void textViewDidEndEditing(TextView& textView) {}
  // range in UTF-16 units of the current text; replacement "" for a deletion, "\n" for return.
  virtual bool shouldChangeTextInRange(TextView& textView, TextRange range,
                                       const QString& replacement) {
    return true;
  }
  virtual void textViewDidChange(TextView& textView) {}
  // The input method's composition (TextView::markedText) began, changed or ended. It is not
  // part of the text yet, but a view drawn in the text's place (a placeholder) makes way for it.
  virtual void textViewDidChangeMarkedText(TextView& textView) {}
  virtual void textViewDidChangeSelection(TextView& textView) {}
};

}  // namespace ovra::platform
