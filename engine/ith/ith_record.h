// The in-the-hoop parameters as the sewing code reads them: the validated
// record of model/ith_params.h in typed fields, the failures of in-the-hoop
// work ("ith.error." + code with the stage that knew it), and the numbers an
// operator stop shows.
//
//   CalcResult<IthParams> p = readIthParams(object.params);   // "invalid ITH parameters"
//   if (p->kind == "envelope") ...
//   return ithFailure("opening", "ith-seam", object.id);
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compile/calculation_error.h"
#include "engine/geometry/point.h"

namespace engine::ith {

using compile::CalcResult;
using compile::CalcStatus;
using compile::CalculationError;
using geometry::Point;
using nlohmann::json;

struct Opening {
  std::size_t ring = 0;  // the sub-path the opening lies on
  double position = 0;   // its middle, as a fraction of the ring's perimeter
  double lengthMm = 0;
  std::string purpose;  // "turn" or "fill"
};

struct Layer {
  std::string id, name, location, face;  // location "top"/"bottom", face "right"/"wrong"
};

struct Step {
  std::string id, kind;  // kind: placement, fix, motif, seam, action, finish
  std::string note;
  std::optional<std::string> messageKey;
  std::optional<bool> useOpenings;
  std::string construction, seamRole, action;  // "" when absent
  std::vector<std::string> layerIds;
  std::vector<std::string> objectIds;
};

struct Envelope {
  Point start, end;
  double overlapMm = 20;
  double hemMm = 10;
};

struct Attachment {
  std::string partId;
  Point position;
  double angleDeg = 0;
};

struct IthParams {
  std::string kind;
  double stitchLenMm = 2.5;
  int passes = 2;
  double frontSeamOffsetMm = 0;
  double allowanceMm = 5;
  std::vector<Opening> openings;
  std::vector<Layer> layers;
  std::vector<Step> steps;
  std::vector<std::string> preparedPartIds;
  std::optional<Envelope> envelope;
  std::optional<double> zipFoldMm, zipStitchOffsetMm;  // of the zipper, when the record has one
  std::vector<Attachment> attachments;
};

// The params of an in-the-hoop object; anything the record check refuses
// fails with "invalid ITH parameters".
CalcResult<IthParams> readIthParams(const json& params);
// An envelope record {start, end, overlapMm, hemMm} alone, as the envelope
// job sends it; nothing when it is not a valid one.
std::optional<Envelope> readEnvelope(const json& record);

// An in-the-hoop failure: message "ith.error." + code, the stage that knew
// it and the object it concerns ("" for none).
CalculationError ithFailure(std::string_view code, std::string_view stage, const std::string& objectId);

// The numbers an operator stop of the workflow shows: {text, parts (the
// step's note), zipFold, offset, hemFold, overlap}.
json actionParams(const IthParams& params, const Step& step);

// True for the kinds whose seam is turned through an opening.
inline bool flatKind(std::string_view kind) { return kind == "turn-flat" || kind == "turn-filled"; }

}  // namespace engine::ith
