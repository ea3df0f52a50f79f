/*
 * Packs geometry into byte strings for exact comparison: the raw bits go in, so 0.0 and -0.0 give
 * different keys. The result may contain zero bytes and must be handled with its length.
 */
#include "engine/stitch/satin/cache_key.h"

#include <cstdint>
#include <cstring>

namespace engine::stitch::satin {

namespace {

template <class T>
void appendBytes(std::string& key, T value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  key.append(bytes, sizeof value);
}

void appendPoint(std::string& key, geometry::Point p) {
  appendBytes(key, p.x);
  appendBytes(key, p.y);
}

}  // namespace

std::string bitsKey(const geometry::Rings& rings) {
  std::string key;
  std::size_t points = 0;
  for (const geometry::Ring& r : rings) points += r.size();
  key.reserve(8 * (rings.size() + 2 * points));
  for (const geometry::Ring& r : rings) {
    // The count marks where each ring ends; without it, rings of 3 and 4 points could match rings
    // of 4 and 3.
    appendBytes(key, static_cast<std::uint64_t>(r.size()));
    for (const geometry::Point p : r) appendPoint(key, p);
  }
  return key;
}

std::string bitsKey(const model::Path& path) {
  std::string key;
  for (const model::Subpath& sub : path.subpaths) {
    appendBytes(key, static_cast<std::uint64_t>(sub.anchors.size()));
    key.push_back(sub.closed ? 'c' : 'o');
    for (const model::Anchor& a : sub.anchors) {
      appendPoint(key, a.p);
      for (const std::optional<geometry::Point>& h : {a.hIn, a.hOut}) {
        // The marker tells whether coordinates follow, so a missing handle can't be confused with
        // one at the origin.
        key.push_back(h ? 'h' : '*');
        if (h) appendPoint(key, *h);
      }
      key.push_back(a.smooth ? 's' : 'c');
    }
  }
  return key;
}

}  // namespace engine::stitch::satin
