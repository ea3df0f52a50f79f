// What the SVG and DXF importers answer: objects to add, their colours and
// warnings. The page turns each object into a design object with new ids
// and the default parameters of its stitch kind (as the settings keep
// them), and shows each warning by its key in the interface language.
//
//   ImportResult r = ...;
//   r.warn("import.svg.noGeometry", {}, "No importable geometry found in the SVG");
//   json j = importResultJson(r);
//   // {"objects":[{"name","path","color","kind","widthMm"?,"group"?}],
//   //  "colors":[{"hex","name"}],"warnings":[{"key","params","text"}]}
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/path.h"
#include "engine/result.h"

namespace engine::import {

using json = nlohmann::json;

enum class StitchKind { Fill, Satin, Running };
// "fill", "satin" or "running": the stitch mode the page gives the object.
const char* stitchKindName(StitchKind kind);

struct ImportObject {
  std::string name;
  model::Path path;
  std::size_t color = 0;  // into ImportResult::colors
  StitchKind kind = StitchKind::Fill;
  std::optional<double> widthMm;     // satin: the stroke's width ("contour" style)
  std::optional<std::size_t> group;  // objects of one split shape share a group number
};

struct ImportColor {
  std::string hex;  // "#" and six lower-case hexadecimal digits
  std::string name;
};

// A warning's key names its text in the page's translation tables; params
// fill the braces of that text; text is the form the importer was written
// with (German or English), for logs and tests.
struct ImportWarning {
  std::string key;
  json params;
  std::string text;
};

struct ImportResult {
  std::vector<ImportObject> objects;
  std::vector<ImportColor> colors;
  std::vector<ImportWarning> warnings;

  void warn(std::string key, json params, std::string text) {
    warnings.push_back({std::move(key), std::move(params), std::move(text)});
  }
};

json importResultJson(const ImportResult& result);

// Whether every point and handle of an imported path lies within the engine's
// range (geometry::kEngineRangeMm). Units and transforms can take finite
// coordinates beyond it; the importers leave such an element out with a
// warning, as they do other unusable elements.
bool inEngineRange(const model::Path& path);

// Work limits of one import, so that a hostile or huge drawing ends with an
// error instead of exhausting the page's memory or time. Each spend answers
// false once its limit is passed; the importer then refuses with
// "import.tooComplex".
struct ImportBudget {
  std::size_t flattenedPoints = 4'000'000;  // points of all flattened outlines
  std::size_t edgePairs = 50'000'000;       // crossing tests of the region split
  std::size_t insideTests = 50'000'000;     // point-in-outline edge tests of the hole merge
  std::size_t splineSamples = 2'000'000;    // B-spline evaluations

  static bool spend(std::size_t& left, std::size_t amount) {
    if (amount > left) {
      left = 0;
      return false;
    }
    left -= amount;
    return true;
  }
};

Error tooComplex(const std::string& what);

}  // namespace engine::import
