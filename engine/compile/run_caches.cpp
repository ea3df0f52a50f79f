/*
 * Keeps computed stitch runs for reuse, limited by entry count and by an optional byte budget
 * shared between the caches. Each cache registers under a serial number that is part of its
 * entries' names, so a request to drop a name finds its way back to the right cache. Entries added
 * with put are also gathered for a seed, which mergeSeed can load into a set of caches.
 */
#include "engine/compile/run_caches.h"

#include <map>

namespace engine::compile {

namespace {

CacheBudget* budget = nullptr;

// Every live run cache by serial number, for dropCacheEntry.
std::map<int, RunCache<Items>*>& itemCaches() {
  // Built during the constructor of the first cache of this type, so for static caches it is
  // destroyed only after them and their destructors can still unregister.
  static std::map<int, RunCache<Items>*> caches;
  return caches;
}
std::map<int, RunCache<Polylines>*>& polylineCaches() {
  static std::map<int, RunCache<Polylines>*> caches;
  return caches;
}
// Shared by both value types, so a serial is found in at most one registry; starting at 1 leaves 0
// free to mean no serial.
int nextSerial = 1;

template <typename V>
std::map<int, RunCache<V>*>& registry();
template <>
std::map<int, RunCache<Items>*>& registry<Items>() {
  return itemCaches();
}
template <>
std::map<int, RunCache<Polylines>*>& registry<Polylines>() {
  return polylineCaches();
}

// The serial number in a budget name "runs:<serial>:<n>", or 0.
int serialOfName(const std::string& name) {
  if (name.rfind("runs:", 0) != 0) return 0;
  const std::size_t colon = name.find(':', 5);
  if (colon == std::string::npos || colon == 5) return 0;
  int serial = 0;
  for (std::size_t i = 5; i < colon; ++i) {
    // The size test runs before the multiplication, so the value stays at or below 10000009 and
    // fits an int; "runs:12:7" gives 12.
    if (name[i] < '0' || name[i] > '9' || serial > 1000000) return 0;
    serial = serial * 10 + (name[i] - '0');
  }
  return serial;
}

constexpr double kListBytes = 24, kSlotBytes = 8, kPointBytes = 96, kRecordBytes = 64, kScalarBytes = 8;

// Ten points come to 24 + 10 * (8 + 96) = 1064 bytes.
double pointListBytes(std::size_t n) { return kListBytes + n * (kSlotBytes + kPointBytes); }

}  // namespace

void setCacheBudget(CacheBudget* b) { budget = b; }

bool dropCacheEntry(const std::string& name) {
  const int serial = serialOfName(name);
  if (auto it = itemCaches().find(serial); it != itemCaches().end()) return it->second->dropByName(name);
  if (auto it = polylineCaches().find(serial); it != polylineCaches().end()) return it->second->dropByName(name);
  return false;
}

double estimateBytes(const Polylines& lines) {
  double bytes = kListBytes + lines.size() * kSlotBytes;
  for (const auto& l : lines) bytes += pointListBytes(l.size());
  return bytes;
}

double estimateBytes(const Items& items) {
  double bytes = kListBytes + items.size() * kSlotBytes;
  for (const PlanItem& item : items) {
    bytes += kRecordBytes + 2 * kScalarBytes;  // the record, its type and one flag on average
    if (item.isStop()) {
      bytes += 2 * (item.messageKey.size() + item.objectId.size());
      continue;
    }
    bytes += pointListBytes(item.points.size());
    if (item.hasLiteral())
      bytes += kListBytes + item.literalCommands.size() * (kSlotBytes + kRecordBytes + 3 * kScalarBytes);
  }
  return bytes;
}

template <typename V>
RunCache<V>::RunCache(std::size_t maxEntries) : entries_(maxEntries), collected_(maxEntries), serial_(nextSerial++) {
  // The registry keeps this address, so the cache must stay where it was built until its
  // destructor runs.
  registry<V>()[serial_] = this;
}

template <typename V>
RunCache<V>::~RunCache() {
  registry<V>().erase(serial_);
}

template <typename V>
void RunCache<V>::store(const std::string& key, const V& value) {
  // A fresh number on every store keeps the name of a replaced entry from matching its successor.
  const std::string name = "runs:" + std::to_string(serial_) + ":" + std::to_string(++counter_);
  // A replaced entry leaves the budget too.
  if (const Named* old = entries_.get(key); old && budget) budget->forget(old->name);
  const double bytes = estimateBytes(value) + 2.0 * key.size();
  auto dropped = entries_.put(key, Named{name, value}, 0);
  if (!budget) return;
  for (const auto& [k, named] : dropped) budget->forget(named.name);
  // Last: the budget may trim at once and drop entries, this one included.
  budget->remember(name, bytes);
}

template <typename V>
void RunCache<V>::put(const std::string& key, const V& value) {
  store(key, value);
  // The collected copy is separate, so an entry that the budget drops from the cache can still
  // reach the seed.
  collected_.put(key, value, 0);
}

template <typename V>
void RunCache<V>::clear() {
  if (budget) entries_.forEach([&](const std::string&, const Named& n) { budget->forget(n.name); });
  entries_.clear();
  collected_.clear();
}

template <typename V>
std::vector<std::pair<std::string, V>> RunCache<V>::collected() const {
  std::vector<std::pair<std::string, V>> out;
  collected_.forEach([&](const std::string& key, const V& value) { out.emplace_back(key, value); });
  return out;
}

template <typename V>
bool RunCache<V>::dropByName(const std::string& name) {
  // Entries are keyed by content and not by name, hence the scan; the erase waits until the walk
  // is over so the container does not change under it.
  std::string found;
  entries_.forEach([&](const std::string& key, const Named& n) {
    if (n.name == name) found = key;
  });
  if (found.empty()) return false;
  entries_.erase(found);
  return true;
}

template class RunCache<Items>;
template class RunCache<Polylines>;

void RunCaches::resetCollectors() {
  items.resetCollector();
  solos.resetCollector();
  prototypes.resetCollector();
}

Seed RunCaches::collectSeed() const {
  Seed seed;
  seed.prototypes = prototypes.collected();
  seed.items = items.collected();
  seed.solos = solos.collected();
  seed.designTokens.assign(designTokens.begin(), designTokens.end());
  return seed;
}

void RunCaches::mergeSeed(const Seed& seed) {
  // Uses store and not put, so loaded entries are not collected again as results of this side.
  for (const auto& [key, value] : seed.prototypes) prototypes.store(key, value);
  for (const auto& [key, value] : seed.items) items.store(key, value);
  for (const auto& [key, value] : seed.solos) solos.store(key, value);
  // A non-empty token list replaces the set, whereas an empty one leaves it as it was.
  if (!seed.designTokens.empty())
    designTokens = std::set<std::string>(seed.designTokens.begin(), seed.designTokens.end());
}

void RunCaches::clear() {
  items.clear();
  solos.clear();
  prototypes.clear();
  previews.clear();
  designTokens.clear();
}

RunCaches& runCaches() {
  static RunCaches caches;
  return caches;
}

}  // namespace engine::compile
