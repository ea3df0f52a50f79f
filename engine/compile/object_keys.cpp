/*
 * Turns an object into text that can be compared, so that two objects get the same key when their
 * path, parameters and settings match at the precision used. objectKey leads: it asks
 * keepsExactPath how finely to write the path, then joins pathKey and canonicalJson with the
 * remaining inputs. Nothing is stored here; the text depends on the arguments alone.
 */
#include "engine/compile/object_keys.h"

#include "engine/geometry/number_text.h"
#include "engine/geometry/numeric.h"

namespace engine::compile {

namespace {

using num::numberToText;

// Unless exact is set, 1.234 and 1.2304 both become 1.23 and so share a key.
std::string number(double v, bool exact) { return numberToText(exact ? v : num::jsRound(v * 100) / 100); }

std::string pointText(geometry::Point p, bool exact) { return number(p.x, exact) + "," + number(p.y, exact); }

// The star keeps a missing handle distinct from one lying on its anchor, which is written as a
// point.
std::string handleText(const std::optional<geometry::Point>& h, bool exact) { return h ? pointText(*h, exact) : "*"; }

void appendJson(const nlohmann::json& v, std::string& out) {
  switch (v.type()) {
    case nlohmann::json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {  // nlohmann keeps object keys sorted
        if (!first) out += ',';
        first = false;
        out += nlohmann::json(it.key()).dump();
        out += ':';
        appendJson(it.value(), out);
      }
      out += '}';
      return;
    }
    case nlohmann::json::value_t::array: {
      out += '[';
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += ',';
        appendJson(v[i], out);
      }
      out += ']';
      return;
    }
    // All three number kinds go through double, so 2 and 2.0 give the same text; integers beyond
    // 2^53 can lose digits.
    case nlohmann::json::value_t::number_float:
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      out += numberToText(v.get<double>());
      return;
    default:
      out += v.dump();
  }
}

}  // namespace

std::string pathKey(const model::Path& path, bool exact) {
  std::string key = exact ? "exact|" : "";
  for (const model::Subpath& sub : path.subpaths) {
    key += sub.closed ? 'c' : 'o';
    for (const model::Anchor& a : sub.anchors) {
      key += pointText(a.p, exact) + ">" + handleText(a.hIn, exact) + ">" + handleText(a.hOut, exact);
      key += a.smooth ? "s;" : "k;";
    }
    key += '|';
  }
  return key;
}

std::string canonicalJson(const nlohmann::json& value) {
  std::string out;
  appendJson(value, out);
  return out;
}

bool keepsExactPath(const model::DesignObject& object) {
  if (object.mode == "quilt") return true;
  const auto& p = object.params;
  // contains must come before the lookup, since indexing a const JSON object by an absent key is
  // undefined.
  return object.mode == "running" && p.contains("route") && p["route"].is_string() && p["route"] == "redwork";
}

std::string objectKey(const model::DesignObject& object, const model::Snap& snap) {
  // dump escapes line breaks inside strings, so the newlines added here only ever separate parts.
  std::string key = pathKey(object.path, keepsExactPath(object)) + "\n" + canonicalJson(object.params) + "\n" +
                    numberToText(snap.maxSatinStitchMm) + "|" + numberToText(snap.runningDynamicStrength);
  if (object.stitchPlacement) {
    key += "\nframe:";
    for (std::size_t i = 0; i < 6; ++i) key += (i ? "," : "") + numberToText((*object.stitchPlacement)[i]);
  }
  if (object.mode == "quilt") key += object.startLocked ? "\npinned" : "\nfree";
  return key;
}

}  // namespace engine::compile
