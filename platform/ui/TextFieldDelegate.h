// Callbacks of a TextField (empty defaults). Edits typed, pasted or deleted by the user are
// offered to shouldChangeCharactersInRange first; programmatic setText calls nothing. The
// return key inserts nothing and is reported to textFieldShouldReturn.
#pragma once

#include <QString>

#include "platform/foundation/Text.h"

namespace ovra::platform {

class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;

  virtual bool textFieldShouldBeginEditing(TextField& textField) { return true; }
  virtual void textFieldDidBeginEditing(TextField& textField) {}
  virtual bool textFieldShouldEndEditing(TextField& textField) { return true; }
  virtual void textFieldDidEndEditing(TextField& textField) {}
  // range in UTF-16 units of the current text; replacement "" for a deletion. Line breaks in
  // pasted text arrive already replaced by spaces.
  virtual bool shouldChangeCharactersInRange(TextField& textField, TextRange range,
                                             const QString& replacement) {
    return true;
  }
  virtual bool textFieldShouldReturn(TextField& textField) { return true; }
};

}  // namespace ovra::platform
