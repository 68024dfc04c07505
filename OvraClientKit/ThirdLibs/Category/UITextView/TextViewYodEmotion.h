// Emoji operations over any text view: pictures in, plain text with emoji codes out. The
// text views themselves already write each picture's code on copy and cut and place the
// caret on a tap; these functions add inserting, restoring and reading back pictures.
//
//   setSw_emoticonDelegate(textView, bar);
//   sw_insertEmoticon(textView, emotion);                        // picture at the caret
//   transalteStringEmoticonAttributedWithString(textView, draft);  // "[微笑]" -> picture
//   QString plain = transalteEmoticonAttributedString(textView.attributedText());
#pragma once

#include <QString>
#include <string_view>

namespace ovra::platform {
class AttributedString;
class TextView;
}  // namespace ovra::platform

namespace ovra {

struct YodEmotion;
class SWEmotionTextViewDelegate;

// Posted by sendSystemMessage (object nil), as the platform's text views would on an edit.
inline constexpr std::string_view kTextViewTextDidChangeNotification =
    "UITextViewTextDidChangeNotification";

// Replaces the selection by the emotion's picture and puts the caret right after it, unless
// the face name is empty or the view's emoji delegate vetoes the new text.
void sw_insertEmoticon(platform::TextView& textView, const YodEmotion& emotion);
// Sets text as the view's content with every code of the live catalogue as its picture;
// bracketed words the catalogue lacks stay text. Nothing happens for an empty text.
void transalteStringEmoticonAttributedWithString(platform::TextView& textView, const QString& text);
// Plain text of attributed text: each picture as its code, other characters as they are.
QString transalteEmoticonAttributedString(const platform::AttributedString& text);
QString transalteAllEmoticonsToNormalString(const platform::TextView& textView);
// Tells observers and the view's delegate that the text changed.
void sendSystemMessage(platform::TextView& textView);
// The platform's text views have no drag interaction to turn off.
void disableDragInteraction(platform::TextView& textView);

// The view's emoji delegate (not owned; a QObject delegate clears itself when destroyed).
SWEmotionTextViewDelegate* sw_emoticonDelegate(const platform::TextView& textView);
void setSw_emoticonDelegate(platform::TextView& textView, SWEmotionTextViewDelegate* delegate);

}  // namespace ovra
