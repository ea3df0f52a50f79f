// A least-recently-used map bounded by entry count and by weight: an entry
// weighs 2 x its key length plus the data size its caller states. An entry
// heavier than the byte limit is not stored; inserting drops the oldest
// entries while either limit is exceeded.
//
//   WeightedCache<Region> eroded(256);
//   if (const Region* hit = eroded.find(key)) return *hit;
//   eroded.insert(key, region, 16 * pointCount);
//
// The geometry's own memo tables are SharedWeightedCaches: one call of
// clearSharedCaches() empties them all (the page does so when the active tab
// changes, so the shapes of the tab left behind do not hold memory).
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace engine::geometry {

template <typename Value>
class WeightedCache {
 public:
  explicit WeightedCache(std::size_t maxEntries = 128, std::size_t maxBytes = 8u << 20)
      : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

  // The value under key (now the most recently used), or nullptr.
  const Value* find(const std::string& key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.end(), order_, it->second);
    return &it->second->value;
  }

  void insert(const std::string& key, Value value, std::size_t dataBytes) {
    const std::size_t weight = 2 * key.size() + dataBytes;
    erase(key);
    if (weight > maxBytes_) return;
    order_.push_back({key, std::move(value), weight});
    index_[key] = std::prev(order_.end());
    bytes_ += weight;
    while (!order_.empty() && (order_.size() > maxEntries_ || bytes_ > maxBytes_)) erase(order_.front().key);
  }

  void erase(const std::string& key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return;
    bytes_ -= it->second->weight;
    order_.erase(it->second);
    index_.erase(it);
  }

  void clear() {
    order_.clear();
    index_.clear();
    bytes_ = 0;
  }

  std::size_t size() const { return order_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    std::string key;
    Value value;
    std::size_t weight;
  };
  std::size_t maxEntries_;
  std::size_t maxBytes_;
  std::size_t bytes_ = 0;
  std::list<Entry> order_;  // oldest first
  std::map<std::string, typename std::list<Entry>::iterator> index_;
};

namespace internal {
inline std::vector<std::function<void()>>& sharedCacheClearers() {
  static std::vector<std::function<void()>> clearers;
  return clearers;
}
}  // namespace internal

// A WeightedCache that clearSharedCaches() empties; meant for function-local
// statics, which live to the end of the program.
template <typename Value>
class SharedWeightedCache : public WeightedCache<Value> {
 public:
  explicit SharedWeightedCache(std::size_t maxEntries = 128, std::size_t maxBytes = 8u << 20)
      : WeightedCache<Value>(maxEntries, maxBytes) {
    internal::sharedCacheClearers().push_back([this] { this->clear(); });
  }
  SharedWeightedCache(const SharedWeightedCache&) = delete;
  SharedWeightedCache& operator=(const SharedWeightedCache&) = delete;
};

// Empties every SharedWeightedCache made so far.
inline void clearSharedCaches() {
  for (const auto& clear : internal::sharedCacheClearers()) clear();
}

}  // namespace engine::geometry
