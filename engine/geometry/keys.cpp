/*
 * Turns paths and rings into strings that can be compared as keys, in two forms. The text form
 * sends each coordinate through appendPoint and appendNumber and sets the parts apart with
 * separator characters. The binary form copies raw bytes and relies on counts and presence marks
 * instead. No state is kept between calls.
 */
#include "engine/geometry/keys.h"

#include <cmath>
#include <cstdint>

#include "engine/geometry/number_text.h"

namespace engine::geometry {

namespace {

// The page's number text, except that negative zero keeps its sign.
void appendNumber(std::string& out, double v) {
  // numberToText gives "0" for both zeros and -0.0 == 0 holds, so the sign bit has to be asked
  // for.
  if (v == 0 && std::signbit(v)) {
    out += "-0";
  } else {
    out += num::numberToText(v);
  }
}

void appendPoint(std::string& out, Point p) {
  appendNumber(out, p.x);
  out += ',';
  appendNumber(out, p.y);
}

}  // namespace

std::string pathKey(const model::Path& path) {
  std::string out;
  for (std::size_t s = 0; s < path.subpaths.size(); ++s) {
    if (s > 0) out += '|';
    const model::Subpath& sub = path.subpaths[s];
    out += sub.closed ? 'c' : 'o';
    for (std::size_t a = 0; a < sub.anchors.size(); ++a) {
      if (a > 0) out += ';';
      const model::Anchor& anchor = sub.anchors[a];
      appendPoint(out, anchor.p);
      out += '>';
      if (anchor.hIn) {
        appendPoint(out, *anchor.hIn);
      } else {
        out += '*';
      }
      out += '>';
      if (anchor.hOut) {
        appendPoint(out, *anchor.hOut);
      } else {
        out += '*';
      }
    }
  }
  return out;
}

std::string ringKey(const Rings& rings) {
  std::string out;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    if (r > 0) out += '|';
    for (std::size_t i = 0; i < rings[r].size(); ++i) {
      if (i > 0) out += ';';
      appendPoint(out, rings[r][i]);
    }
  }
  return out;
}

void appendRingBits(std::string& key, const Rings& rings) {
  static_assert(sizeof(Point) == 2 * sizeof(double), "a ring's points are copied as raw bits");
  const auto append = [&](const void* data, std::size_t bytes) { key.append(static_cast<const char*>(data), bytes); };
  // Counts are widened to 64 bits, so they take eight bytes whatever the size of size_t. They also
  // mark where rings end: without them, rings of 1 and 2 points would read like rings of 2 and 1.
  const std::uint64_t count = rings.size();
  append(&count, sizeof count);
  for (const Ring& ring : rings) {
    const std::uint64_t n = ring.size();
    append(&n, sizeof n);
    if (!ring.empty()) append(ring.data(), ring.size() * sizeof(Point));
  }
}

void appendPathBits(std::string& key, const model::Path& path) {
  const auto append = [&](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
  for (const model::Subpath& sub : path.subpaths) {
    append(static_cast<std::uint64_t>(sub.anchors.size()));
    key.push_back(sub.closed ? 'c' : 'o');
    for (const model::Anchor& a : sub.anchors) {
      append(a.p);
      for (const std::optional<Point>& h : {a.hIn, a.hOut}) {
        // The mark shows which handle is present: a lone in-handle gives 'h', its point, '*', a
        // lone out-handle '*', 'h', its point.
        key.push_back(h ? 'h' : '*');
        if (h) append(*h);
      }
      // pathKey leaves this flag out, so paths differing only in it share a text key but not these
      // bytes.
      key.push_back(a.smooth ? 's' : 'c');
    }
  }
}

}  // namespace engine::geometry
