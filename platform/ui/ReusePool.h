// Free cells of a reusing list view, keyed by reuse identifier, plus the factories registered
// for each identifier. Owned by one list view (TableView, CollectionView); it owns the free
// cells until they are dequeued.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ovra::platform {

template <class Cell>
class ReusePool {
 public:
  using Factory = std::function<std::unique_ptr<Cell>()>;

  void registerFactory(const QString& reuseIdentifier, Factory factory) {
    factories_[reuseIdentifier] = std::move(factory);
  }

  // Answers true for a free cell the caller would rather have (the one that showed its row).
  using Preference = std::function<bool(const Cell&)>;

  // The most recently freed cell with the identifier, prepared for reuse, or nullptr; with a
  // preference, the most recent one it answers true for, if any.
  std::unique_ptr<Cell> dequeue(const QString& reuseIdentifier, const Preference& prefer = {}) {
    auto found = free_.rend();
    for (auto it = free_.rbegin(); it != free_.rend(); ++it) {
      if ((*it)->reuseIdentifier() != reuseIdentifier) continue;
      if (found == free_.rend()) found = it;
      if (!prefer) break;
      if (prefer(**it)) {
        found = it;
        break;
      }
    }
    if (found == free_.rend()) return nullptr;
    std::unique_ptr<Cell> cell = std::move(*found);
    free_.erase(std::next(found).base());
    cell->setHidden(false);
    cell->prepareForReuse();
    return cell;
  }

  // A free cell, else a new one from the registration (nullptr when none is registered).
  std::unique_ptr<Cell> dequeueOrMake(const QString& reuseIdentifier,
                                      const Preference& prefer = {}) {
    if (auto cell = dequeue(reuseIdentifier, prefer)) return cell;
    auto it = factories_.find(reuseIdentifier);
    if (it == factories_.end() || !it->second) return nullptr;
    return it->second();
  }

  void put(std::unique_ptr<Cell> cell) {
    if (cell) free_.push_back(std::move(cell));
  }

  // Drops the oldest free cells beyond limit: an identifier that scrolled far away goes first.
  void trim(std::size_t limit) {
    if (free_.size() <= limit) return;
    free_.erase(free_.begin(), free_.begin() + static_cast<std::ptrdiff_t>(free_.size() - limit));
  }

  std::size_t size() const { return free_.size(); }

 private:
  std::unordered_map<QString, Factory> factories_;
  std::vector<std::unique_ptr<Cell>> free_;  // oldest first
};

}  // namespace ovra::platform
