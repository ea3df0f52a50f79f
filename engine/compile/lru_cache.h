// A least-recently-used map with a limit on its entries and on their total
// weight: a read moves the entry to the back, a write inserts at the back and
// then drops the oldest entries while either limit is exceeded. A value
// heavier than the weight limit is not stored.
//
//   LruCache<Items> cache(600);
//   if (const Items* hit = cache.get(key)) return *hit;
//   cache.put(key, items, bytes);
#pragma once

#include <cstddef>
#include <iterator>
#include <limits>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::compile {

template <typename V>
class LruCache {
 public:
  explicit LruCache(std::size_t maxEntries, double maxWeight = std::numeric_limits<double>::infinity())
      : maxEntries_(maxEntries), maxWeight_(maxWeight) {}

  // The value under key, moved to the back; nullptr when absent.
  const V* get(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.end(), order_, it->second);
    return &it->second->value;
  }
  bool contains(const std::string& key) const { return index_.count(key) > 0; }

  // Stores the value at the back (replacing an entry under the same key) and
  // answers the entries dropped to make room, or the value itself when it
  // alone is too heavy.
  std::vector<std::pair<std::string, V>> put(const std::string& key, V value, double weight) {
    std::vector<std::pair<std::string, V>> dropped;
    erase(key);
    if (weight > maxWeight_) {
      dropped.emplace_back(key, std::move(value));
      return dropped;
    }
    order_.push_back(Entry{key, std::move(value), weight});
    index_[key] = std::prev(order_.end());
    weight_ += weight;
    while (order_.size() > maxEntries_ || weight_ > maxWeight_) {
      Entry& oldest = order_.front();
      dropped.emplace_back(oldest.key, std::move(oldest.value));
      erase(dropped.back().first);
    }
    return dropped;
  }

  bool erase(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    weight_ -= it->second->weight;
    order_.erase(it->second);
    index_.erase(it);
    return true;
  }

  void clear() {
    order_.clear();
    index_.clear();
    weight_ = 0;
  }

  std::size_t size() const { return order_.size(); }
  double weight() const { return weight_; }

  // Visits the entries oldest first.
  template <typename F>
  void forEach(F&& visit) const {
    for (const Entry& e : order_) visit(e.key, e.value);
  }

 private:
  struct Entry {
    std::string key;
    V value;
    double weight;
  };
  std::size_t maxEntries_;
  double maxWeight_;
  double weight_ = 0;
  std::list<Entry> order_;
  std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
};

}  // namespace engine::compile
