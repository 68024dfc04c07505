// The people a message names ("atNameList" of its extra: names joined by ","), found in a text
// in one pass whatever their number, and coloured there in one edit. Made by whoever colours a
// row's text (the text row's builder, the survey invitation cell) and dropped after.
//
//   const KoxMentionNames names = KoxMentionNames::fromExtra(record.extraJson());
//   names.colour(text, QColor(255, 59, 48), &source);
#pragma once

#include <QColor>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Json.h"

namespace ovra::platform {
class AttributedString;
class TextUnitReader;
}  // namespace ovra::platform

namespace ovra {

class KoxMentionNames {
 public:
  // The names of list, empty ones left out, at most KoxRowLimits::kMaxMentionNames; a name
  // longer than a row's text could hold is left out too: it can be in none.
  explicit KoxMentionNames(const QString& list = QString());
  // The names of extra's "atNameList" text; none when it has none.
  static KoxMentionNames fromExtra(const std::optional<platform::Json>& extra);

  bool empty() const { return names_.empty(); }
  // Where each name first occurs in text (UTF-16 start), in the order of the names; npos for a
  // name text lacks. One pass over text.
  std::vector<std::size_t> firstOccurrences(QStringView text) const;
  // The first occurrence in text of each name in colour, as one edit; with source, only names
  // source holds too (what the text was made from).
  void colour(platform::AttributedString& text, const QColor& colour,
              const QString* source = nullptr) const;

 private:
  struct Node {
    int fail = 0;
    int terminal = -1;  // the nearest node on the fail chain (itself included) ending a name
    int depth = 0;
  };
  std::vector<std::size_t> firstOccurrencesIn(const platform::TextUnitReader& text) const;
  int child(int node, char16_t unit) const;
  void add(QStringView name);
  void link();

  std::vector<QString> names_;
  std::vector<int> nameNode_;  // the node each name ends at
  std::vector<Node> nodes_;
  std::unordered_map<std::uint64_t, int> edges_;  // (node << 16 | unit) -> child
  std::vector<bool> ends_;                        // a node ends a name
};

}  // namespace ovra
