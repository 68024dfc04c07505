/*
 * Entries live in a list ordered by last use, while a map finds the list position for a key and a
 * running total tracks their bytes. Adding or removing an entry updates all three together.
 * Inserting an image and changing the reservation both end in evict(), which trims from the list's
 * tail.
 */
#include "platform/media/image/ImageMemoryCache.h"

namespace ovra::platform::media {

std::size_t ImageMemoryCache::costOf(const AnimatedImage& image) {
  std::size_t cost = 0;
  for (const Image& frame : image.frames()) cost += std::size_t(frame.pixels().sizeInBytes());
  // A streamed animation kept with its fetched bytes holds those too.
  if (image.stream() && image.stream()->bytes) cost += image.stream()->bytes->size();
  return cost;
}

std::optional<AnimatedImage> ImageMemoryCache::find(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  // Splicing relinks the node without copying it, so the iterator held in entries_ stays valid.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->image;
}

void ImageMemoryCache::insert(const std::string& key, AnimatedImage image) {
  // The old entry goes first, so an oversized replacement leaves the key empty.
  remove(key);
  const std::size_t cost = costOf(image);
  if (cost > budget_) return;
  order_.push_front(Entry{key, std::move(image), cost});
  entries_[key] = order_.begin();
  total_ += cost;
  evict();
}

void ImageMemoryCache::remove(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  total_ -= it->second->cost;
  order_.erase(it->second);
  entries_.erase(it);
}

void ImageMemoryCache::removePrefix(std::string_view prefix) {
  for (auto it = order_.begin(); it != order_.end();) {
    if (!std::string_view(it->key).starts_with(prefix)) {
      ++it;
      continue;
    }
    total_ -= it->cost;
    // Must precede the list erase, which destroys the key being read.
    entries_.erase(it->key);
    it = order_.erase(it);
  }
}

std::size_t ImageMemoryCache::countPrefix(std::string_view prefix) const {
  std::size_t n = 0;
  for (const Entry& entry : order_) n += std::string_view(entry.key).starts_with(prefix);
  return n;
}

void ImageMemoryCache::clear() {
  order_.clear();
  entries_.clear();
  total_ = 0;
}

void ImageMemoryCache::setReserved(std::size_t bytes) {
  reserved_ = bytes;
  evict();
}

void ImageMemoryCache::evict() {
  // Clamped because the subtraction is unsigned: budget 64 with 40 reserved leaves 24, with 80
  // reserved leaves 0 and empties the cache.
  const std::size_t room = reserved_ < budget_ ? budget_ - reserved_ : 0;
  while (total_ > room && !order_.empty()) {
    total_ -= order_.back().cost;
    entries_.erase(order_.back().key);
    order_.pop_back();
  }
}

}  // namespace ovra::platform::media
