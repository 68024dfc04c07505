#include "OvraClientKit/ThirdLibs/QInputBar/UITextViewQEmotion.h"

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
  const QString before = textView.attributedText().string().left(qsizetype(caret));
  if (!before.endsWith(']')) return false;
  const qsizetype open = before.lastIndexOf('[');
  if (open < 0) return false;
  textView.replaceProgrammatically(TextRange{std::size_t(open), caret - std::size_t(open)},
                                   AttributedString());
  textView.setSelectedRange(TextRange{std::size_t(open), 0});
  return true;
}

QString normalText(const platform::TextView& textView) {
  const AttributedString text = textView.attributedText();
  const QString characters = text.string();
  // Built in one pass, run by run: a replace per picture would move the rest each time.
  QString plain;
  plain.reserve(characters.size());
  text.enumerateRuns(
      TextRange{0, text.length()}, [&](TextRange run, const platform::TextAttributes& attributes) {
        const auto at = static_cast<qsizetype>(run.location);
        const auto length = static_cast<qsizetype>(run.length);
        const std::optional<QString> code =
            attributes.attachment ? QEmotionAttachment::displayText(*attributes.attachment)
                                  : std::nullopt;
        if (!code) {
          plain += QStringView(characters).mid(at, length);
          return;
        }
        // A run holds one picture, or several equal ones side by side.
        for (qsizetype i = 0; i < length; ++i) {
          plain += characters[at + i] == QChar::ObjectReplacementCharacter
                       ? *code
                       : QString(characters[at + i]);
        }
      });
  return plain;
}

}  // namespace ovra::qemotion
