// Emoji operations on any text view of the input-bar kit: insert an emoji picture (or plain
// text) at the caret, delete a whole "[name]" code with one backspace, and read the text back
// with every emoji picture turned into its code.
//
//   qemotion::insertEmotionAttributedString(textView, picture);
//   if (!qemotion::deleteEmotion(textView)) textView.deleteBackward();
//   QString plain = qemotion::normalText(textView);
#pragma once

#include <QString>
#include <optional>

namespace ovra::platform {
class AttributedString;
class TextView;
}  // namespace ovra::platform

namespace ovra::qemotion {

// piece goes in before the selection (the selected text stays) in the view's font and text
// colour, and the caret right after it; nullopt does nothing.
void insertEmotionAttributedString(platform::TextView& textView,
                                   const std::optional<platform::AttributedString>& piece);
void insertEmotion(platform::TextView& textView, const QString& text);
// With the caret right after a "]": the code back to the nearest "[" goes, the caret where it
// began, true. Otherwise nothing changes and false.
bool deleteEmotion(platform::TextView& textView);
// The plain text, every emoji picture replaced by its code (other attachments keep their
// object-replacement character).
QString normalText(const platform::TextView& textView);

}  // namespace ovra::qemotion
