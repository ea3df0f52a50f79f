/*
 * Splits the text into code and value pairs, then walks them once with a single index. readDxf
 * finds each section and hands the index to EntityReader::fields, which advances it to the next
 * group 0 and fills one entity; control then returns to readDxf at that pair. A pair's value is a
 * view into the caller's text, so that text must stay alive during the read, while the entities
 * own copies of their strings. The first malformed piece ends the read with an error, and no
 * partial document is returned.
 */
#include "engine/import/dxf_reader.h"

#include <cmath>

#include "engine/import/number_scan.h"

namespace engine::import {

namespace {

// The value is already trimmed and stands on the text line after `line`.
struct Pair {
  int code = 0;
  std::string_view value;
  std::size_t line = 0;  // of the group code, from 1
};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

Error parseFailure(const std::string& message) { return makeError("dxf.invalid", "DXF parse failed: " + message); }

// Empty lines at the end are dropped before the count is checked: "0\nEOF\n" splits into "0",
// "EOF" and "", which leaves one pair.
Result<std::vector<Pair>> pairsOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(trimmed(text.substr(start, end - start)));
    // On the last line end is text.size(), so start passes the size and the loop stops.
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() % 2 == 1)
    return parseFailure("a group code without a value at line " + std::to_string(lines.size()));
  std::vector<Pair> pairs;
  pairs.reserve(lines.size() / 2);
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    const auto code = parseNumber(lines[i]);
    // The range is checked before the cast below, so the cast cannot overflow an int. parseNumber
    // returns finite values only, and a code written as "10.0" passes as 10.
    if (!code || *code != std::floor(*code) || *code < 0 || *code > 1071) {
      return parseFailure("invalid group code '" + std::string(lines[i].substr(0, 40)) + "' at line " +
                          std::to_string(i + 1));
    }
    pairs.push_back({static_cast<int>(*code), lines[i + 1], i + 1});
  }
  return pairs;
}

class EntityReader {
 public:
  // Keeps a reference, so the pairs must outlive the reader.
  explicit EntityReader(const std::vector<Pair>& pairs) : pairs_(pairs) {}

  // Reads the pairs from `at` to the next group 0 into e.
  Status fields(std::size_t& at, DxfEntity& e) {
    // The caller must already have stepped past the entity's own group 0, or this loop ends at
    // once with nothing read. The next group 0 is left unconsumed for the caller.
    for (; at < pairs_.size() && pairs_[at].code != 0; ++at) {
      const Pair& p = pairs_[at];
      if (p.code == 8) {
        e.layer = std::string(p.value);
        continue;
      }
      // Handled before the type filter, so a malformed 70 or 71 fails the read even for a type
      // with no other numbers in use.
      if (p.code == 70 || p.code == 71) {
        const auto v = number(p);
        if (!v) return v.error();
        // Flags and degrees are integers: an infinite one has no integer to stand for.
        if (!std::isfinite(*v)) return badValue("integer", p);
        (p.code == 70 ? e.flags : e.degree) = static_cast<int>(std::fmod(*v, 1e6));
        continue;
      }
      // Values under other codes are skipped unparsed, so text in them cannot fail the read.
      if (!usesNumber(e.type, p.code)) continue;
      const auto v = number(p);
      if (!v) return v.error();
      apply(e, p.code, *v);
    }
    return Ok{};
  }

 private:
  const std::vector<Pair>& pairs_;

  Result<double> number(const Pair& p) {
    const std::string_view v = trimmed(p.value);
    if (const auto n = parseNumber(v)) return *n;
    // A non-finite number is a value of its own; the importer rejects its entity.
    const auto scanned = scanNumber(v, 0);
    // "1e999" is refused by parseNumber but scanned to its end here, and comes back as infinity.
    if (scanned && scanned->end == v.size()) return scanned->value;
    // These spellings hold no digits, so scanNumber finds nothing in them.
    if (v == "nan" || v == "NaN" || v == "inf" || v == "-inf")
      return v == "-inf" ? -INFINITY : v == "inf" ? INFINITY : NAN;
    return badValue("number", p);
  }

  static Error badValue(const char* what, const Pair& p) {
    return parseFailure("invalid " + std::string(what) + " '" + std::string(trimmed(p.value).substr(0, 40)) +
                        "' for group code " + std::to_string(p.code) + " at line " + std::to_string(p.line + 1));
  }

  // Must stay in step with apply: a code missing here never reaches it. POLYLINE is absent because
  // its points come from its VERTEX entities.
  static bool usesNumber(const std::string& type, int code) {
    if (type == "LINE") return code == 10 || code == 20 || code == 11 || code == 21;
    if (type == "LWPOLYLINE" || type == "VERTEX") return code == 10 || code == 20 || code == 42;
    if (type == "CIRCLE" || type == "ARC") return code == 10 || code == 20 || code == 40 || code == 50 || code == 51;
    if (type == "ELLIPSE")
      return code == 10 || code == 20 || code == 11 || code == 21 || code == 40 || code == 41 || code == 42;
    if (type == "SPLINE") return code == 10 || code == 20 || code == 11 || code == 21 || code == 40;
    return false;
  }

  // In lists of points the x code starts a new element and later codes change the last one. For
  // LWPOLYLINE, 10=5, 20=7, 42=0.2, 10=9 gives (5,7) with bulge 0.2, then (9,0). A y or bulge
  // before the first x is dropped.
  static void apply(DxfEntity& e, int code, double v) {
    const double toRadians = 3.14159265358979323846 / 180;
    if (e.type == "LINE") {
      // Both ends exist after the first coordinate, so the four codes may come in any order.
      if (e.vertices.size() < 2) e.vertices.resize(2);
      if (code == 10) e.vertices[0].p.x = v;
      if (code == 20) e.vertices[0].p.y = v;
      if (code == 11) e.vertices[1].p.x = v;
      if (code == 21) e.vertices[1].p.y = v;
    } else if (e.type == "LWPOLYLINE" || e.type == "VERTEX") {
      if (code == 10) e.vertices.push_back({{v, 0}, 0});
      if (code == 20 && !e.vertices.empty()) e.vertices.back().p.y = v;
      if (code == 42 && !e.vertices.empty()) e.vertices.back().bulge = v;
    } else if (e.type == "CIRCLE" || e.type == "ARC") {
      if (code == 10) e.centre.x = v;
      if (code == 20) e.centre.y = v;
      if (code == 40) e.radius = v;
      // The file's degrees become radians, so 180 is stored as pi.
      if (code == 50) e.startAngle = v * toRadians;
      if (code == 51) e.endAngle = v * toRadians;
    } else if (e.type == "ELLIPSE") {
      if (code == 10) e.centre.x = v;
      if (code == 20) e.centre.y = v;
      if (code == 11) e.majorAxis.x = v;
      if (code == 21) e.majorAxis.y = v;
      if (code == 40) e.axisRatio = v;
      if (code == 41) e.startParameter = v;
      if (code == 42) e.endParameter = v;
    } else if (e.type == "SPLINE") {
      if (code == 10) e.controlPoints.push_back({v, 0});
      if (code == 20 && !e.controlPoints.empty()) e.controlPoints.back().y = v;
      if (code == 11) e.fitPoints.push_back({v, 0});
      if (code == 21 && !e.fitPoints.empty()) e.fitPoints.back().y = v;
      if (code == 40) e.knots.push_back(v);
    }
  }
};

}  // namespace

Result<DxfDocument> readDxf(std::string_view text) {
  auto pairs = pairsOf(text);
  if (!pairs) return pairs.error();
  DxfDocument doc;
  EntityReader reader(*pairs);
  bool anySection = false;
  const std::vector<Pair>& ps = *pairs;
  std::size_t i = 0;
  while (i < ps.size()) {
    // Pairs between sections that do not start anything are passed over.
    if (ps[i].code != 0) {
      ++i;
      continue;
    }
    if (ps[i].value == "EOF") break;
    if (ps[i].value != "SECTION") return parseFailure("expected SECTION at line " + std::to_string(ps[i].line));
    ++i;
    if (i >= ps.size() || ps[i].code != 2)
      return parseFailure("a section without a name at line " + std::to_string(ps[i - 1].line));
    anySection = true;
    const std::string_view name = ps[i].value;
    ++i;
    if (name == "HEADER") {
      for (; i < ps.size() && !(ps[i].code == 0 && ps[i].value == "ENDSEC"); ++i) {
        // The value must be the very next pair and have code 70; otherwise insunits stays unset.
        if (ps[i].code == 9 && ps[i].value == "$INSUNITS" && i + 1 < ps.size() && ps[i + 1].code == 70) {
          const auto v = parseNumber(ps[i + 1].value);
          if (!v) return parseFailure("invalid $INSUNITS at line " + std::to_string(ps[i + 1].line));
          doc.insunits = static_cast<int>(std::fmod(*v, 1e6));
        }
      }
    } else if (name == "ENTITIES") {
      while (i < ps.size() && !(ps[i].code == 0 && ps[i].value == "ENDSEC")) {
        if (ps[i].code != 0) {
          ++i;
          continue;
        }
        DxfEntity e;
        // Types without number fields are listed too, so the caller can see what the drawing held.
        e.type = std::string(ps[i].value);
        ++i;
        if (Status s = reader.fields(i, e); !s) return s.error();
        if (e.type == "POLYLINE") {
          // Its VERTEX entities follow up to SEQEND.
          while (i < ps.size() && ps[i].code == 0 && ps[i].value == "VERTEX") {
            DxfEntity v;
            // The type must be set before fields runs, since it decides which codes are read.
            v.type = "VERTEX";
            ++i;
            if (Status s = reader.fields(i, v); !s) return s.error();
            e.vertices.insert(e.vertices.end(), v.vertices.begin(), v.vertices.end());
          }
          if (i < ps.size() && ps[i].code == 0 && ps[i].value == "SEQEND") {
            ++i;
            // SEQEND's own fields are read into a throwaway entity; otherwise it would be listed
            // as an entity itself.
            DxfEntity seqEnd;
            if (Status s = reader.fields(i, seqEnd); !s) return s.error();
          }
        }
        doc.entities.push_back(std::move(e));
      }
    }
    // Other sections, and the rest of these, up to their ENDSEC.
    while (i < ps.size() && !(ps[i].code == 0 && ps[i].value == "ENDSEC")) ++i;
    // Running out of pairs here means the section was cut off, which is an error even if its
    // entities were read.
    if (i >= ps.size()) return parseFailure("section " + std::string(name.substr(0, 40)) + " without ENDSEC");
    ++i;
  }
  if (!anySection) return makeError("dxf.invalid", "empty DXF document");
  return doc;
}

}  // namespace engine::import
