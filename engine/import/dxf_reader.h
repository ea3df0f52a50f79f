// A reader of ASCII DXF drawings: the header variables and the entities of
// the ENTITIES section with the fields the importer uses. Entities in
// blocks are not read (an INSERT is reported as an entity kind of its own).
//
//   Result<DxfDocument> doc = readDxf(text);
//   for (const DxfEntity& e : doc->entities) if (e.type == "CIRCLE") draw(e.centre, e.radius);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/result.h"

namespace engine::import {

struct DxfVertex {
  geometry::Point p;
  double bulge = 0;
};

struct DxfEntity {
  std::string type;                 // "LINE", "LWPOLYLINE", ... as written
  std::string layer;                // group 8; empty when absent
  int flags = 0;                    // group 70: bit 1 closed (polylines, splines)
  std::vector<DxfVertex> vertices;  // LINE (start, end), LWPOLYLINE, POLYLINE (its VERTEX entities)
  geometry::Point centre;           // CIRCLE, ARC, ELLIPSE
  double radius = 0;
  double startAngle = 0;  // ARC, radians
  double endAngle = 0;
  geometry::Point majorAxis;  // ELLIPSE: end of the major axis relative to the centre
  double axisRatio = 1;
  std::optional<double> startParameter;  // ELLIPSE, radians
  std::optional<double> endParameter;
  int degree = 3;  // SPLINE
  std::vector<double> knots;
  std::vector<geometry::Point> controlPoints;
  std::vector<geometry::Point> fitPoints;
};

struct DxfDocument {
  std::optional<int> insunits;  // header $INSUNITS
  std::vector<DxfEntity> entities;
};

// Fails with "dxf.invalid": "DXF parse failed: {message}" when the group
// codes and values do not read, "empty DXF document" when there is no section.
Result<DxfDocument> readDxf(std::string_view text);

}  // namespace engine::import
