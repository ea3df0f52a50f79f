// The model's record checks by name, over JSON text: the one door through
// which the page's binding, the parity corpus and the shared table of check
// cases reach stitch-parameter normalisation, the ITH and position
// compensation checks, width profiles, thread colours and stitch fonts.
//
//   checkModelRecord("params", R"({"mode":"running"})", "object 2")
//   // Error {"model.invalid", "invalid running params in object 2"}
//   checkModelRecord("widthProfile", "[...]", "")   // true
//   satinWidthQuery("maxSatinWidth", R"({"mode":"satin","widthMm":3})")  // 3
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/result.h"

namespace engine::model {

// Runs the check `check` on the record in `recordJson`:
//   "params"               normalizeParams(record, place)
//   "paramsByMode"         normalizeParamsByMode(record, place)
//   "ith"                  validateIthParams(record)
//   "positionCompensation" validatePositionCompensation(record)
//   "threadColor"          validateThreadColor(record, place as fallback id)
//   "widthProfile"         validateWidthProfile(record)
//   "branchProfile"        validateBranchProfile(record)
//   "stitchGlyph"          validateStitchGlyph(record)
//   "stitchFont"           validateStitchFont(record)
// and answers its result or its error. Unreadable JSON answers the error
// "model.json", an unknown check "model.check". Normalised records keep
// their fixed field order (ordered_json).
Result<nlohmann::ordered_json> checkModelRecord(std::string_view check, std::string_view recordJson,
                                                std::string_view place);

// The satin width answers of engine/model/satin_width.h over JSON text, in
// the same way:
//   "widthAt"               {profile, positions} -> the widths at the positions
//   "maxSatinWidth"         params -> mm
//   "satinHalfExtent"       params -> mm
//   "reverseWidthProfile"   params -> params
//   "effectiveWidthProfile" {closed: [flag per sub-path], params, subpathIndex} -> stops or null
// A widthAt profile that is not a valid branch profile answers "model.invalid".
Result<nlohmann::json> satinWidthQuery(std::string_view query, std::string_view argsJson);

}  // namespace engine::model
