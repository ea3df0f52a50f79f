// Stitch parameters: the normalisation of each mode's parameter record, the
// checks of satin width profiles and of the design-wide position
// compensation record.
//
// This is the one implementation of these rules. The compile applies it to
// every object it reads, and the page calls the same code through the
// binding (engine/wasm/model_binding.cpp), so the editor and the compile
// never disagree about a parameter.
//
// A normalised record keeps the fields its mode knows, in a fixed order
// (mode first): required fields must be valid or the record fails,
// optional fields are kept only when valid, defaulted fields are replaced
// when invalid, clamped fields are limited to their range. A null field
// counts as not given. Failures carry the code "model.invalid" and, as
// their detail, the message the page shows ("invalid fill params in
// object 3").
//
//   Result<json> p = normalizeParams(json::parse(R"({"mode":"running","stitchLenMm":2})"), "object 1");
//   // {"mode":"running","stitchLenMm":2}
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/result.h"

namespace engine::model {

// The code of every failed model record check.
inline constexpr const char* kModelInvalid = "model.invalid";

// The record of `record.mode`, normalised. `place` names the record in
// messages ("object 3", "Formen-Generator", "pattern part"). Mode "ith" is
// handed to validateIthParams. A record without a string mode fails with
// "invalid stitch params in " + place, an unknown mode with
// "unknown stitch mode '<mode>' in " + place.
template <class J>
Result<J> normalizeParams(const J& record, std::string_view place);

// Every entry normalised. An entry that fails, or whose mode differs from
// its key, is dropped, except that a failing "ith" entry fails the whole
// map. Anything but an object reads as an empty map.
template <class J>
Result<J> normalizeParamsByMode(const J& map, std::string_view place);

// A satin width profile: 2 to 32 stops {position, widthMm}, positions in
// [0, 1] rising by at least 0.001 from exactly 0 to exactly 1, widths in
// [0, 8], at least one of them positive.
template <class J>
bool validateWidthProfile(const J& stops);

// A width profile of one satin branch: 2 to 16384 stops, positions merely
// rising, an all-zero profile allowed; otherwise as validateWidthProfile.
template <class J>
bool validateBranchProfile(const J& stops);

// The position compensation record {enabled, modelVersion 1, strengthPct
// 0..10, rangeMm 1..100, maxShiftMm 0.1..3}, holding exactly these fields.
// Fails with "position.error.settings".
template <class J>
Result<J> validatePositionCompensation(const J& record);

}  // namespace engine::model
