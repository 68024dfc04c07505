/*
 * Keeps laid-out plain texts in a map and their order of use in a list that points at the map's
 * own keys. A request either moves its entry to the front or lays out, inserts and trims from the
 * back, so the map, the list and the byte sum have to change together.
 */
#include "platform/ui/TextLayoutCache.h"

#include <tuple>
#include <utility>

namespace ovra::platform {

// The numbers go first because they are cheap; text and font are compared when those tie.
bool TextLayoutCache::Key::operator<(const Key& other) const {
  const auto mine = std::tie(width, numberOfLines, lineBreakMode, alignment, colour);
  const auto theirs = std::tie(other.width, other.numberOfLines, other.lineBreakMode,
                               other.alignment, other.colour);
  if (mine != theirs) return mine < theirs;
  if (text != other.text) return text < other.text;
  return font < other.font;
}

TextLayoutCache& TextLayoutCache::shared() {
  static TextLayoutCache cache;  // main queue only
  return cache;
}

std::shared_ptr<const TextLayout> TextLayoutCache::layout(const QString& text,
                                                          const TextLayout::Style& style,
                                                          double width) {
  // Widths of 0 or less become 0 and share one entry.
  Key key{text,
          style.font,
          quint64(style.color.rgba64()),
          static_cast<int>(style.alignment),
          static_cast<int>(style.lineBreakMode),
          style.numberOfLines,
          width > 0 ? width : 0};
  if (auto it = entries_.find(key); it != entries_.end()) {
    // Splicing moves the node without invalidating the stored iterator.
    order_.splice(order_.begin(), order_, it->second.used);
    return it->second.layout;
  }
  auto made = std::make_shared<TextLayout>();
  made->setPlainText(text);
  made->setStyle(style);
  made->layout(key.width);
  // The key holds the text too, shared with the layout's copy: counted with the layout.
  const std::size_t bytes = made->approximateBytes() + sizeof(Key) + sizeof(Entry);
  if (bytes > byteLimit_) return made;
  auto [it, added] = entries_.emplace(std::move(key), Entry{made, {}, bytes});
  // Map nodes stay put, so the key's address holds until its entry is erased.
  order_.push_front(&it->first);
  it->second.used = order_.begin();
  bytes_ += bytes;
  trim();
  return made;
}

void TextLayoutCache::trim() {
  while (!order_.empty() && (entries_.size() > limit_ || bytes_ > byteLimit_)) {
    const Key* oldest = order_.back();
    order_.pop_back();
    const auto it = entries_.find(*oldest);
    bytes_ -= it->second.bytes;
    entries_.erase(it);
  }
}

void TextLayoutCache::clear() {
  entries_.clear();
  order_.clear();
  bytes_ = 0;
}

}  // namespace ovra::platform
