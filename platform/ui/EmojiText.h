// Emoji drawn from the colour font beside pictures one line high: where a text holds them and
// the emoji face that fills a line as such a picture does. The text engines apply it, so an
// emoji typed from the keyboard and an emoji picture on one line look alike.
//
//   for (TextRange run : emojitext::emojiRuns(text.string())) text.addAttributes(run, look);
#pragma once

#include <QFont>
#include <QString>
#include <vector>

#include "platform/foundation/Text.h"

namespace ovra::platform::emojitext {

// UTF-16 ranges of the emoji sequences of text shown as pictures: pictographs with their
// variation selectors, skin tones, joined members and tags, keycaps, flags. Digits, "#" and
// "*" alone are text.
std::vector<TextRange> emojiRuns(const QString& text);

// The part of text (UTF-16, one paragraph) whose emoji runs a change can have changed, the
// change now spanning from..to: from the start of the sequence before the change to where a
// sequence must start after it, whatever came before. The runs of text there are the runs of
// that part alone, and nothing outside it changed: an edit restyles only that part.
TextRange changedSpan(const QString& text, qsizetype from, qsizetype to);

// How emoji from the colour face look beside the kit's emoji pictures on a line of text in
// font: the face at the size the pictures draw their emoji in a square one line high, and
// the percentage of its height it is raised by to sit on the line's middle as they do.
struct EmojiLook {
  QFont font;
  double baselineOffset = 0;
};
EmojiLook emojiLook(const QFont& font, double lineHeight);

}  // namespace ovra::platform::emojitext
