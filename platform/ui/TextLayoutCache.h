// Plain texts laid out for labels, shared by every label that shows the same text in the same
// style at the same width: a cell reused for another row finds its name, time and status texts
// here instead of laying them out again. Process-wide, main queue only; past its size the
// layouts used least recently let go (a label keeps the one it shows).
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

  static TextLayoutCache& shared();

  // text in style laid out for width (<= 0: unlimited), made on the first ask.
  std::shared_ptr<const TextLayout> layout(const QString& text, const TextLayout::Style& style,
                                           double width);
  std::size_t size() const { return entries_.size(); }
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
  };

  std::map<Key, Entry> entries_;
  std::list<const Key*> order_;  // most recent first
  std::size_t limit_ = kDefaultEntries;
};

}  // namespace ovra::platform
