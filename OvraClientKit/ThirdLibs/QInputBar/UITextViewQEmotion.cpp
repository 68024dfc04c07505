#include "OvraClientKit/ThirdLibs/QInputBar/UITextViewQEmotion.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <optional>

#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionAttachment.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/TextView.h"

namespace ovra::qemotion {
namespace {

using platform::AttributedString;
using platform::TextRange;

void insertPiece(platform::TextView& textView, AttributedString piece) {
  platform::TextAttributes look;
  look.font = textView.font();
  look.foregroundColor = textView.textColor();
  piece.addAttributes(TextRange{0, piece.length()}, look);
  AttributedString text = textView.attributedText();
  const std::size_t at = std::min(textView.selectedRange().location, text.length());
  text.insert(at, piece);
  textView.setAttributedText(text);
  textView.setSelectedRange(TextRange{at + piece.length(), 0});
}

// Visits each fragment of doc holding emoji pictures with their code.
template <class Visit>
void forEachPictureFragment(const QTextDocument& doc, Visit visit) {
  // Pictures side by side are fragments of one format: its code is looked up once.
  int format = -1;
  std::optional<QString> code;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      if (fragment.charFormatIndex() != format) {
        format = fragment.charFormatIndex();
        const auto attachment = AttributedString::attachmentOf(fragment.charFormat());
        code = attachment ? QEmotionAttachment::displayText(*attachment) : std::nullopt;
      }
      if (code) visit(fragment, *code);
    }
  }
}

}  // namespace

void insertEmotionAttributedString(platform::TextView& textView,
                                   const std::optional<AttributedString>& piece) {
  if (!piece) return;
  insertPiece(textView, *piece);
}

void insertEmotion(platform::TextView& textView, const QString& text) {
  insertPiece(textView, AttributedString(text));
}

bool deleteEmotion(platform::TextView& textView) {
  const std::size_t caret = textView.selectedRange().location;
  if (caret == 0) return false;
  const QString before = textView.text().left(qsizetype(caret));
  if (!before.endsWith(']')) return false;
  const qsizetype open = before.lastIndexOf('[');
  if (open < 0) return false;
  textView.replaceProgrammatically(TextRange{std::size_t(open), caret - std::size_t(open)},
                                   AttributedString());
  textView.setSelectedRange(TextRange{std::size_t(open), 0});
  return true;
}

QString normalText(const platform::TextView& textView) {
  // Read in the view's own document: a copy of it costs several times the reading, and the
  // memory of one per unit of text.
  const QString characters = textView.text();  // a document position is an index here
  QString plain;
  plain.reserve(characters.size());
  qsizetype copied = 0;
  // Built in one pass: a replace per picture would move the rest each time. A picture's
  // fragment holds its replacement character alone, or several side by side.
  const auto replace = [&](const QTextFragment& fragment, const QString& code) {
    const qsizetype at = fragment.position();
    plain += QStringView(characters).mid(copied, at - copied);
    for (qsizetype i = at; i < at + fragment.length(); ++i) {
      if (characters[i] == QChar::ObjectReplacementCharacter) {
        plain += code;
      } else {
        plain += characters[i];
      }
    }
    copied = at + fragment.length();
  };
  forEachPictureFragment(textView.document(), replace);
  plain += QStringView(characters).mid(copied);
  return plain;
}

}  // namespace ovra::qemotion
