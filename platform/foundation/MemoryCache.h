// An in-memory key/value cache with a count limit and a total-cost limit, evicting the least
// recently used entries first. Thread-safe (one mutex). By default a cache empties itself on
// the app's memory warning, so decoded pictures never outlive a low-memory moment.
//
//   MemoryCache<std::string, Image> photos;
//   photos.setCountLimit(200);
//   photos.setObject(name, image, /*cost=*/bytes);
//   if (auto hit = photos.objectForKey(name)) use(*hit);
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/ObserverToken.h"

namespace ovra::platform {

template <class Key, class Value>
class MemoryCache {
 public:
  enum class OnMemoryWarning { Empty, Keep };

  explicit MemoryCache(OnMemoryWarning onWarning = OnMemoryWarning::Empty) {
    if (onWarning == OnMemoryWarning::Empty) {
      warningToken_ = AppLifecycle::shared().observe([this](AppEvent event) {
        if (event == AppEvent::DidReceiveMemoryWarning) removeAllObjects();
      });
    }
  }
  MemoryCache(const MemoryCache&) = delete;
  MemoryCache& operator=(const MemoryCache&) = delete;

  // 0 means no limit. Lowering a limit evicts at once.
  void setCountLimit(std::size_t limit) {
    std::lock_guard lock(mutex_);
    countLimit_ = limit;
    trimLocked();
  }
  void setTotalCostLimit(std::size_t limit) {
    std::lock_guard lock(mutex_);
    costLimit_ = limit;
    trimLocked();
  }
  std::size_t countLimit() const {
    std::lock_guard lock(mutex_);
    return countLimit_;
  }
  std::size_t totalCostLimit() const {
    std::lock_guard lock(mutex_);
    return costLimit_;
  }

  // The value under key (a copy), marking it most recently used.
  std::optional<Value> objectForKey(const Key& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->value;
  }
  // Stores value under key (replacing an earlier one), then evicts down to the limits. An
  // entry whose cost alone exceeds the cost limit is not kept.
  void setObject(const Key& key, Value value, std::size_t cost = 0) {
    std::lock_guard lock(mutex_);
    eraseLocked(key);
    order_.push_front(Entry{key, std::move(value), cost});
    index_.emplace(key, order_.begin());
    totalCost_ += cost;
    trimLocked();
  }
  void removeObjectForKey(const Key& key) {
    std::lock_guard lock(mutex_);
    eraseLocked(key);
  }
  void removeAllObjects() {
    std::lock_guard lock(mutex_);
    order_.clear();
    index_.clear();
    totalCost_ = 0;
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return index_.size();
  }
  std::size_t totalCost() const {
    std::lock_guard lock(mutex_);
    return totalCost_;
  }

 private:
  struct Entry {
    Key key;
    Value value;
    std::size_t cost;
  };
  using Order = std::list<Entry>;

  void eraseLocked(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    totalCost_ -= it->second->cost;
    order_.erase(it->second);
    index_.erase(it);
  }
  void trimLocked() {
    while (!order_.empty() && ((countLimit_ && index_.size() > countLimit_) ||
                               (costLimit_ && totalCost_ > costLimit_))) {
      eraseLocked(order_.back().key);
    }
  }

  mutable std::mutex mutex_;
  Order order_;  // most recently used first
  std::map<Key, typename Order::iterator> index_;
  std::size_t countLimit_ = 0;
  std::size_t costLimit_ = 0;
  std::size_t totalCost_ = 0;
  ObserverToken warningToken_;
};

}  // namespace ovra::platform
