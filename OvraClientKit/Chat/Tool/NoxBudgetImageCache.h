// One of the media store's picture caches, held in the kit's one budget of decoded pictures:
// the image loading service's memory, which the picture rows draw from too. Entries live
// there under the cache's own prefix, cost their decoded bytes and leave least recently
// used first, whichever cache or row made them. Owned by NoxMediaManager; main queue only.
//
//   NoxBudgetImageCache<platform::Image> stills("VideoPic");
//   stills.setObject(key, composed);
//   if (auto hit = stills.objectForKey(key)) show(*hit);
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/media/image/AnimatedImage.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/Image.h"

namespace ovra {

template <class Value>
class NoxBudgetImageCache {
  static_assert(std::is_same_v<Value, platform::Image> ||
                std::is_same_v<Value, platform::media::AnimatedImage>);

 public:
  explicit NoxBudgetImageCache(const std::string& name)
      : prefix_("NoxMediaManager/" + name + "/") {}
  NoxBudgetImageCache(const NoxBudgetImageCache&) = delete;
  NoxBudgetImageCache& operator=(const NoxBudgetImageCache&) = delete;

  std::optional<Value> objectForKey(const std::string& key) const {
    auto kept = loader().keptImage(prefix_ + key);
    if (!kept) return std::nullopt;
    if constexpr (std::is_same_v<Value, platform::Image>) {
      return kept->firstFrame();
    } else {
      return std::move(*kept);
    }
  }
  // The cost is the picture's decoded bytes, whatever a caller passes.
  void setObject(const std::string& key, const Value& value, std::size_t /*cost*/ = 0) {
    if constexpr (std::is_same_v<Value, platform::Image>) {
      if (value.isNull()) return;
      loader().keepImage(prefix_ + key, platform::media::AnimatedImage({value}, {0.0}));
    } else {
      if (value.isNull()) return;
      loader().keepImage(prefix_ + key, value);
    }
  }
  void removeObjectForKey(const std::string& key) { loader().forgetKeptImage(prefix_ + key); }
  void removeAllObjects() { loader().forgetKeptImages(prefix_); }
  std::size_t count() const { return loader().keptImageCount(prefix_); }

 private:
  static platform::media::ImageLoadingService& loader() {
    return platform::media::ImageLoadingService::shared();
  }
  std::string prefix_;
};

}  // namespace ovra
