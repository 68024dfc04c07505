// Finds what a message text makes tappable, and its emoji codes, in work linear in the text:
// links (a scheme, "www." or a dotted IPv4 address), phone numbers, order numbers (five or
// more letters, digits or "_" holding a digit: with no letter they are phone numbers, with no
// digit words), none of them inside an e-mail address. Stateless; KitTextEngine's message
// text builder styles what it finds.
//
//   for (const auto& run : KitTextDetector::runs(text.string()))
//     if (run.kind == KitTextDetector::Kind::Link) highlight(run.range);
#pragma once

#include <QString>
#include <vector>

#include "platform/foundation/Text.h"

namespace ovra {

class KitTextDetector {
 public:
  enum class Kind { Link, EmojiCode, OrderNumber, PhoneNumber };
  struct Run {
    platform::TextRange range;  // UTF-16
    Kind kind;
    bool operator==(const Run& other) const = default;
  };

  // The runs of text in order, none overlapping. Emoji codes ("[" + ASCII letters, digits,
  // "/" or CJK ideographs + "]") are reported whether or not the catalogue holds them.
  static std::vector<Run> runs(const QString& text);
  // The e-mail addresses of text in order (UTF-16): a name of letters, digits and "._%+-",
  // "@", and a domain of two or more dotted labels of letters, digits and "-".
  static std::vector<platform::TextRange> mailAddresses(const QString& text);
};

}  // namespace ovra
