// The decoded-image memory cache of the image loading service: least recently used entries
// leave first once the total pixel bytes, with what decodes in flight reserved, pass the
// budget. Keys are the callers' cache keys.
// Main queue only.
#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/media/image/AnimatedImage.h"

namespace ovra::platform::media {

class ImageMemoryCache {
 public:
  explicit ImageMemoryCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

  // The image, now the most recently used; nullopt on a miss.
  std::optional<AnimatedImage> find(const std::string& key);
  // An image larger than the whole budget is not kept.
  void insert(const std::string& key, AnimatedImage image);
  void remove(const std::string& key);
  // Removes every entry whose key starts with prefix.
  void removePrefix(std::string_view prefix);
  void clear();
  std::size_t countPrefix(std::string_view prefix) const;

  // Bytes other work holds out of the same budget: the entries leave, least recently used
  // first, until they fit beside them.
  void setReserved(std::size_t bytes);

  std::size_t totalBytes() const { return total_; }
  std::size_t count() const { return entries_.size(); }

  static std::size_t costOf(const AnimatedImage& image);

 private:
  struct Entry {
    std::string key;
    AnimatedImage image;
    std::size_t cost = 0;
  };
  void evict();

  std::size_t budget_;
  std::size_t reserved_ = 0;
  std::size_t total_ = 0;
  std::list<Entry> order_;  // front: most recently used
  std::unordered_map<std::string, std::list<Entry>::iterator> entries_;
};

}  // namespace ovra::platform::media
