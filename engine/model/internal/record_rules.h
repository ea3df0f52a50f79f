// Small rules shared by the model's record checks (stitch parameters, ITH
// records, thread colours): field lookup, finite numbers, ranges, enumerated
// texts and text lengths as the page counts them.
//
// Every helper is a template over the JSON type, because the checks run on
// the engine's json (the compile) and on ordered_json (the binding, whose
// answers must keep the order of the fields they write).
#pragma once

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/geometry/region.h"

namespace engine::model::internal {

// The field `key` of an object; nullptr when the record is no object, the
// field is missing or it holds null (null counts as not given).
template <class J>
const J* field(const J& record, std::string_view key) {
  if (!record.is_object()) return nullptr;
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return nullptr;
  return &*it;
}

template <class J>
bool isNumber(const J* v) {
  return v && v->is_number() && std::isfinite(v->template get<double>());
}

template <class J>
bool inRange(const J* v, double min, double max) {
  if (!isNumber(v)) return false;
  const double d = v->template get<double>();
  return d >= min && d <= max;
}

template <class J>
bool isInteger(const J* v, double min, double max) {
  return inRange(v, min, max) && std::floor(v->template get<double>()) == v->template get<double>();
}

template <class J>
bool isTrue(const J* v) {
  return v && v->is_boolean() && v->template get<bool>();
}

template <class J>
bool isBool(const J* v) {
  return v && v->is_boolean();
}

template <class J>
bool isOneOf(const J* v, std::initializer_list<std::string_view> names) {
  if (!v || !v->is_string()) return false;
  const auto& text = v->template get_ref<const std::string&>();
  for (std::string_view n : names) {
    if (text == n) return true;
  }
  return false;
}

// The length of UTF-8 text in UTF-16 code units: the length the page's
// strings have, which is what the limits in the model count.
inline std::size_t textLength(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) units += 1;  // a lead byte starts a code point
    if ((c & 0xF8) == 0xF0) units += 1;  // four-byte sequences need a surrogate pair
  }
  return units;
}

// Whether the text holds a control character (U+0000 to U+001F, U+007F to
// U+009F). U+0080 to U+009F are the two-byte sequences C2 80 to C2 9F.
inline bool hasControlCharacter(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < utf8.size()) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

// A string of minLength to maxLength characters without control characters.
template <class J>
bool isPlainText(const J* v, std::size_t minLength, std::size_t maxLength) {
  if (!v || !v->is_string()) return false;
  const auto& text = v->template get_ref<const std::string&>();
  const std::size_t n = textLength(text);
  return n >= minLength && n <= maxLength && !hasControlCharacter(text);
}

// A string of at most maxLength characters (any characters).
template <class J>
bool isTextUpTo(const J* v, std::size_t maxLength) {
  return v && v->is_string() && textLength(v->template get_ref<const std::string&>()) <= maxLength;
}

// A coordinate or length in millimetres: a number in the engine's range.
template <class J>
bool isCoordinate(const J* v) {
  return inRange(v, -geometry::kEngineRangeMm, geometry::kEngineRangeMm);
}

// The error detail for a field `what` that is no coordinate.
inline std::string notACoordinate(std::string_view what) {
  return std::string(what) + " is not a number within " + geometry::kEngineRangeText;
}

// A point {x, y} of coordinates.
template <class J>
bool isPoint(const J* v) {
  return v && v->is_object() && isCoordinate(field(*v, "x")) && isCoordinate(field(*v, "y"));
}

// The point with only its two coordinates.
template <class J>
J pointOf(const J& v) {
  J out = J::object();
  out["x"] = v["x"];
  out["y"] = v["y"];
  return out;
}

// Copies `key` from `from` into `to` when it is given.
template <class J>
void copyField(const J& from, J& to, const char* key) {
  if (const J* v = field(from, key)) to[key] = *v;
}

}  // namespace engine::model::internal
