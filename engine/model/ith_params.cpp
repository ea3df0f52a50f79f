/*
 * Checks an in-the-hoop parameter record and rebuilds it field by field, so that unknown fields
 * drop out and the kept ones come in a fixed order. validateIthParams hands the record to
 * ithRecord, which reads the scalar settings first, then the lists through listOf and idList, then
 * the optional envelope, zip and attachments. The readers of single entries answer an empty
 * optional on a broken rule, and that empties the whole result. Layers are read before steps, and
 * prepared parts before attachments, because the later lists refer to ids in the earlier ones.
 */
#include "engine/model/ith_params.h"

#include <optional>
#include <set>
#include <string>

#include "engine/model/internal/record_rules.h"
#include "engine/model/stitch_params.h"

namespace engine::model {

using namespace internal;

namespace {

// Each reader answers its normalised record, or nothing when it breaks a rule.
template <class J>
using Read = std::optional<J>;

// An id is a non-empty string; a missing or null field arrives here as nullptr and fails.
template <class J>
bool isId(const J* v) {
  return v && v->is_string() && !v->template get_ref<const std::string&>().empty();
}

// A list of at most `max` entries, each read by `read`, with unique ids under
// `idKey` when one is given.
template <class J, class ReadEntry>
Read<J> listOf(const J* v, std::size_t max, const char* idKey, ReadEntry read) {
  // A missing list fails just like one that is too long, so a list taken straight from field() is
  // required, while an empty array passes.
  if (!v || !v->is_array() || v->size() > max) return std::nullopt;
  J out = J::array();
  std::set<std::string> ids;
  for (const J& entry : *v) {
    Read<J> e = read(entry);
    if (!e) return std::nullopt;
    // The id comes from the entry as read, so `read` must have made sure it is a string when idKey
    // is given. A repeated id fails the list.
    if (idKey && !ids.insert((*e)[idKey].template get<std::string>()).second) return std::nullopt;
    out.push_back(std::move(*e));
  }
  return out;
}

// At most `max` unique non-empty strings.
template <class J>
Read<J> idList(const J* v, std::size_t max) {
  if (!v || !v->is_array() || v->size() > max) return std::nullopt;
  std::set<std::string> seen;
  for (const J& id : *v) {
    if (!isId(&id) || !seen.insert(id.template get<std::string>()).second) return std::nullopt;
  }
  return *v;
}

// Reads one opening: a whole ring number from 0 to 10000 and a position in [0, 1). inRange
// includes both ends, so the separate test turns away exactly 1; 0.999 passes.
template <class J>
Read<J> opening(const J& o) {
  const J* position = field(o, "position");
  if (!isInteger(field(o, "ring"), 0, 10000) || !inRange(position, 0, 1) || position->template get<double>() >= 1 ||
      !inRange(field(o, "lengthMm"), 0.001, 100000) || !isOneOf(field(o, "purpose"), {"turn", "fill"})) {
    return std::nullopt;
  }
  J out = J::object();
  for (const char* k : {"ring", "position", "lengthMm", "purpose"}) out[k] = o[k];
  return out;
}

// All four fields are required, but the name may be empty because isTextUpTo sets no lower limit.
template <class J>
Read<J> layer(const J& l) {
  if (!isId(field(l, "id")) || !isTextUpTo(field(l, "name"), 160) ||
      !isOneOf(field(l, "location"), {"top", "bottom"}) || !isOneOf(field(l, "face"), {"right", "wrong"})) {
    return std::nullopt;
  }
  J out = J::object();
  for (const char* k : {"id", "name", "location", "face"}) out[k] = l[k];
  return out;
}

// A step needs an id and a kind; the other fields are copied when given. layerIds must already
// hold the ids of the record's layers, since a step naming another layer fails.
template <class J>
Read<J> step(const J& s, const std::set<std::string>& layerIds) {
  if (!isId(field(s, "id")) || !isOneOf(field(s, "kind"), {"placement", "fix", "motif", "seam", "action", "finish"})) {
    return std::nullopt;
  }
  J out = J::object();
  out["id"] = s["id"];
  out["kind"] = s["kind"];
  // Optional fields: absent is fine, present must be valid.
  auto optional = [&](const char* key, auto valid) {
    // field() treats null as absent, so a null option is left out of the result rather than
    // failing the step.
    const J* v = field(s, key);
    if (!v) return true;
    if (!valid(v)) return false;
    out[key] = *v;
    return true;
  };
  // The && chain stops at the first bad field, and its order is the order in which an ordered JSON
  // type keeps the fields. What was written before a failure is discarded with `out`.
  const bool valid = optional("construction",
                              [](const J* v) {
                                return isOneOf(v, {"zip-guide", "zip-tack", "zip-upper", "zip-lower"});
                              }) &&
                     optional("seamRole",
                              [](const J* v) {
                                return isOneOf(v, {"outer", "lining"});
                              }) &&
                     optional("action",
                              [](const J* v) {
                                return isOneOf(v, {"open-zipper", "attach-parts"});
                              }) &&
                     optional("messageKey", [](const J* v) { return v->is_string(); }) &&
                     optional("note", [](const J* v) { return isTextUpTo(v, 4000); }) &&
                     optional("useOpenings", [](const J* v) { return isBool(v); }) &&
                     optional("layerIds",
                              [&](const J* v) {
                                Read<J> ids = idList(v, SIZE_MAX);
                                if (!ids) return false;
                                for (const J& id : *ids) {
                                  if (!layerIds.count(id.template get<std::string>())) return false;
                                }
                                return true;
                              }) &&
                     optional("objectIds", [](const J* v) { return idList(v, SIZE_MAX).has_value(); });
  if (!valid) return std::nullopt;
  return out;
}

template <class J>
Read<J> envelope(const J& e) {
  if (!isPoint(field(e, "start")) || !isPoint(field(e, "end")) || !inRange(field(e, "overlapMm"), 1, 100) ||
      !inRange(field(e, "hemMm"), 1, 50)) {
    return std::nullopt;
  }
  J out = J::object();
  out["start"] = pointOf(e["start"]);
  out["end"] = pointOf(e["end"]);
  out["overlapMm"] = e["overlapMm"];
  out["hemMm"] = e["hemMm"];
  return out;
}

template <class J>
Read<J> hardware(const J& h) {
  if (!isPoint(field(h, "center")) || !inRange(field(h, "radiusMm"), 1, 100)) return std::nullopt;
  J out = J::object();
  out["center"] = pointOf(h["center"]);
  out["radiusMm"] = h["radiusMm"];
  return out;
}

template <class J>
Read<J> zip(const J& z) {
  const bool valid = isPoint(field(z, "start")) && isPoint(field(z, "end")) &&
                     inRange(field(z, "teethWidthMm"), 1, 12) && inRange(field(z, "stitchOffsetMm"), 1, 20) &&
                     inRange(field(z, "foldMm"), 1, 30) && inRange(field(z, "sliderPosition"), 0.1, 0.9) &&
                     inRange(field(z, "clearanceMm"), 1, 30);
  if (!valid) return std::nullopt;
  J out = J::object();
  out["start"] = pointOf(z["start"]);
  out["end"] = pointOf(z["end"]);
  for (const char* k : {"teethWidthMm", "stitchOffsetMm", "foldMm", "sliderPosition", "clearanceMm"}) out[k] = z[k];
  // Hardware entries carry no id, hence the null idKey; one bad entry fails the whole zip.
  if (const J* h = field(z, "hardware")) {
    Read<J> list = listOf(h, 16, nullptr, hardware<J>);
    if (!list) return std::nullopt;
    out["hardware"] = std::move(*list);
  }
  return out;
}

template <class J>
Read<J> attachment(const J& a, const J& preparedPartIds) {
  const J* partId = field(a, "partId");
  if (!isId(partId) || !isPoint(field(a, "position")) || !inRange(field(a, "angleDeg"), -360, 360)) return std::nullopt;
  // Compares JSON strings, so a part must be named exactly as in preparedPartIds. With an empty
  // list no attachment passes.
  bool prepared = false;
  for (const J& id : preparedPartIds) prepared = prepared || id == *partId;
  if (!prepared) return std::nullopt;
  J out = J::object();
  out["partId"] = *partId;
  out["position"] = pointOf(a["position"]);
  out["angleDeg"] = a["angleDeg"];
  return out;
}

template <class J>
Read<J> ithRecord(const J& r) {
  if (!r.is_object() || !isOneOf(field(r, "kind"), {"turn-flat", "turn-filled", "raw-edge", "envelope", "zip-pouch"}) ||
      !inRange(field(r, "stitchLenMm"), 1, 5)) {
    return std::nullopt;
  }
  // Accepts the numbers 1 and 2; 2.0 counts as 2, and a string is stopped by isNumber before
  // get<double> could throw on it.
  const J* passes = field(r, "passes");
  if (!isNumber(passes) || (passes->template get<double>() != 1 && passes->template get<double>() != 2))
    return std::nullopt;
  if (!inRange(field(r, "allowanceMm"), 0, 100)) return std::nullopt;
  // Checked when given but not copied: the result has no openingAllowanceMm.
  if (const J* opening = field(r, "openingAllowanceMm"); opening && !inRange(opening, 0, 100)) return std::nullopt;
  // The seam offset was once called backSeamInsetMm; its value carries over.
  const J* front = field(r, "frontSeamOffsetMm");
  if (!front) front = field(r, "backSeamInsetMm");
  if (front && !inRange(front, 0, 5)) return std::nullopt;

  J out = J::object();
  out["mode"] = "ith";
  for (const char* k : {"kind", "stitchLenMm", "passes"}) out[k] = r[k];
  // Without either name the offset is written as 0, so the result carries the field in both cases.
  out["frontSeamOffsetMm"] = front ? *front : J(0);
  out["allowanceMm"] = r["allowanceMm"];

  Read<J> openings = listOf(field(r, "openings"), 128, nullptr, opening<J>);
  Read<J> layers = listOf(field(r, "layers"), 32, "id", layer<J>);
  if (!openings || !layers) return std::nullopt;
  std::set<std::string> layerIds;
  for (const J& l : *layers) layerIds.insert(l["id"].template get<std::string>());
  Read<J> steps = listOf(field(r, "steps"), 512, "id", [&](const J& s) { return step(s, layerIds); });
  Read<J> parts = idList(field(r, "preparedPartIds"), 64);
  if (!steps || !parts) return std::nullopt;
  out["openings"] = std::move(*openings);
  out["layers"] = std::move(*layers);
  out["steps"] = std::move(*steps);
  out["preparedPartIds"] = *parts;

  // Read whenever given, whatever the kind: an envelope on a zip-pouch is checked too, and a
  // broken one fails the record.
  if (const J* e = field(r, "envelope")) {
    Read<J> read = envelope(*e);
    if (!read) return std::nullopt;
    out["envelope"] = std::move(*read);
  }
  if (const J* z = field(r, "zip")) {
    Read<J> read = zip(*z);
    if (!read) return std::nullopt;
    out["zip"] = std::move(*read);
  }
  if (const J* a = field(r, "attachments")) {
    // With "partId" as idKey a prepared part can be attached at most once.
    Read<J> read = listOf(a, 64, "partId", [&](const J& entry) { return attachment(entry, *parts); });
    if (!read) return std::nullopt;
    out["attachments"] = std::move(*read);
  }
  return out;
}

}  // namespace

template <class J>
Result<J> validateIthParams(const J& record) {
  Read<J> read = ithRecord(record);
  if (!read) return makeError(kModelInvalid, "invalid ITH parameters");
  return std::move(*read);
}

// The template body lives in this source file, so the two JSON types callers may use are
// instantiated here; another type would not link.
template Result<nlohmann::json> validateIthParams<nlohmann::json>(const nlohmann::json&);
template Result<nlohmann::ordered_json> validateIthParams<nlohmann::ordered_json>(const nlohmann::ordered_json&);

}  // namespace engine::model
