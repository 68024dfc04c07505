// Plain texts laid out for labels, shared by every label that shows the same text in the same
// style at the same width: a cell reused for another row finds its name, time and status texts
// here instead of laying them out again. Process-wide, main queue only; past its number of
// layouts or its bytes (each layout's TextLayout::approximateBytes) the layouts used least
// recently let go (a label keeps the one it shows), and a layout larger than the whole byte
// bound is handed out without being kept.
//
//   std::shared_ptr<const TextLayout> shown = TextLayoutCache::shared().layout(text, style, 0);
#pragma once

#include <QString>
#include <cstddef>
#include <list>
#include <map>
#include <memory>

#include "platform/ui/TextLayout.h"

namespace ovra::platform {

class TextLayoutCache {
 public:
  static constexpr std::size_t kDefaultEntries = 512;
  // Some 3,000 label texts of a usual length, or a dozen of the longest a row shows
  // (KoxRowLimits::kMaxTextUnits).
  static constexpr std::size_t kDefaultBytes = std::size_t{8} * 1024 * 1024;

  static TextLayoutCache& shared();

  // text in style laid out for width (<= 0: unlimited), made on the first ask.
  std::shared_ptr<const TextLayout> layout(const QString& text, const TextLayout::Style& style,
                                           double width);
  std::size_t size() const { return entries_.size(); }
  // The bytes the kept layouts hold, by their own estimate; at most byteLimit().
  std::size_t bytes() const { return bytes_; }
  std::size_t byteLimit() const { return byteLimit_; }
  void clear();

 private:
  struct Key {
    QString text;
    QFont font;
    quint64 colour;
    int alignment;
    int lineBreakMode;
    int numberOfLines;
    double width;
    bool operator<(const Key& other) const;
  };
  struct Entry {
    std::shared_ptr<const TextLayout> layout;
    std::list<const Key*>::iterator used;
    std::size_t bytes;
  };

  // Lets the least recently used layouts go until both bounds hold.
  void trim();

  std::map<Key, Entry> entries_;
  std::list<const Key*> order_;  // most recent first
  std::size_t limit_ = kDefaultEntries;
  std::size_t byteLimit_ = kDefaultBytes;
  std::size_t bytes_ = 0;
};

}  // namespace ovra::platform
