#include "OvraClientKit/ThirdLibs/QInputBar/UITextViewQEmotion.h"

#include <algorithm>
#include <vector>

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
  QString plain = text.string();
  auto attachments = text.attachments();
  // From the last to the first, so earlier offsets stay put.
  std::sort(attachments.begin(), attachments.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [at, attachment] : attachments) {
    if (!attachment) continue;
    if (auto code = QEmotionAttachment::displayText(*attachment)) {
      plain.replace(qsizetype(at), 1, *code);
    }
  }
  return plain;
}

}  // namespace ovra::qemotion
