// The general pasteboard: plain text on the system clipboard. Attributed text goes on it as
// plain text in which each attachment is written as the code its payload carries (an emoji
// picture as "[微笑]"), so pasting elsewhere gives what the visitor would have typed.
//
//   Pasteboard::general().setString("hello");
//   Pasteboard::general().setAttributedString(textView->attributedText());
//   QString s = Pasteboard::general().string();
#pragma once

#include <QString>

namespace ovra::platform {

class AttributedString;

class Pasteboard {
 public:
  static Pasteboard& general();

  // The clipboard's plain text ("" when it holds none).
  QString string() const;
  void setString(const QString& text);
  bool hasStrings() const;
  void setAttributedString(const AttributedString& text);

  // text as plain text: attachments whose payload is text contribute it (once per attachment
  // character), others nothing.
  static QString plainText(const AttributedString& text);

 private:
  Pasteboard() = default;
};

}  // namespace ovra::platform
