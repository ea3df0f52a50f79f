// The engine's result caches and their seeds.
//
// Each engine copy (the stitch worker's, the page's main-thread one, the
// native tool's) keeps its own caches of per-object work, keyed by text keys
// that hold everything the result depends on:
//   compile items    600  the object compile key -> the object's compile items
//   solo stitches    600  the object key -> its stitch polylines compiled alone
//   prototypes       300  a placement prototype's preview key -> its polylines
//   previews         600  an object's preview key -> its preview polylines
//   design tokens         the object keys of the last compiled design
// While a job runs, every entry written to the first three is also
// collected (previews are cheap to redo and stay in their copy), and the reply
// carries the collected entries as its seed; the copy that receives the seed
// (the main thread) stores them in its own caches, so its next compile of
// the same design finds the work done.
//
// Every cache entry is registered with the memory budget of the engine copy
// (owned by the page; see setCacheBudget) under the name "runs:" + the
// cache's serial number + ":" + a running number, for the tab "@shared".
// When the budget drops the entry (dropCacheEntry), it leaves its cache.
//
//   RunCaches& c = runCaches();
//   c.resetCollectors();                      // the job prelude
//   if (const Items* hit = c.items.get(key)) ...
//   c.items.put(key, items);
//   Seed seed = c.collectSeed();
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/compile/lru_cache.h"
#include "engine/compile/plan_item.h"

namespace engine::compile {

using Polylines = std::vector<std::vector<Point>>;

// The page's memory budget as the caches see it.
class CacheBudget {
 public:
  virtual ~CacheBudget() = default;
  // A new entry of about `bytes` under `name`.
  virtual void remember(const std::string& name, double bytes) = 0;
  // The cache dropped the entry itself (its own limit); no disposal needed.
  virtual void forget(const std::string& name) = 0;
};

// The budget entries register with; nullptr (the default) registers nowhere.
// The budget is not owned and must outlive its registration.
void setCacheBudget(CacheBudget* budget);
// The budget dropped the entry: it leaves its cache. False for an unknown name.
bool dropCacheEntry(const std::string& name);

// The estimated size of a cached value as the page's budget counts values:
// a list 24 + 8 per element + its elements, a point 96, a record 64 + its fields.
double estimateBytes(const Polylines& lines);
double estimateBytes(const Items& items);

// One cache of run results with its seed collector.
template <typename V>
class RunCache {
 public:
  RunCache(std::size_t maxEntries);
  ~RunCache();
  RunCache(const RunCache&) = delete;
  RunCache& operator=(const RunCache&) = delete;

  const V* get(const std::string& key) {
    const Named* hit = entries_.get(key);
    return hit ? &hit->value : nullptr;
  }
  // Stores the value and collects it for the job's seed.
  void put(const std::string& key, const V& value);
  // Stores a value without collecting it: a seed entry another copy
  // computed, or an entry of a cache that seeds nothing.
  void store(const std::string& key, const V& value);
  void clear();
  std::size_t size() const { return entries_.size(); }

  void resetCollector() { collected_.clear(); }
  // The entries written since the last reset, oldest first.
  std::vector<std::pair<std::string, V>> collected() const;

  // Removes the entry registered under a budget name; false when it is not
  // one of this cache's.
  bool dropByName(const std::string& name);
  int serial() const { return serial_; }

 private:
  struct Named {
    std::string name;
    V value;
  };
  LruCache<Named> entries_;
  LruCache<V> collected_;
  int serial_;
  long long counter_ = 0;
};

struct Seed {
  std::vector<std::pair<std::string, Polylines>> prototypes;
  std::vector<std::pair<std::string, Items>> items;
  std::vector<std::pair<std::string, Polylines>> solos;
  std::vector<std::string> designTokens;
};

struct RunCaches {
  RunCache<Items> items{600};
  RunCache<Polylines> solos{600};
  RunCache<Polylines> prototypes{300};
  std::set<std::string> designTokens;
  RunCache<Polylines> previews{600};  // not seeded

  // Empties the three collectors (the prelude of every job).
  void resetCollectors();
  Seed collectSeed() const;
  // Stores every seed entry in the cache of the same name; the design tokens
  // replace the current ones when the seed has any.
  void mergeSeed(const Seed& seed);
  // Empties every cache (tests and benchmarks measuring cold compiles).
  void clear();
};

// The caches of this engine copy.
RunCaches& runCaches();

}  // namespace engine::compile
