// Case functions of the parity corpus, one group per engine area. Each area
// defines its functions in its own *_parity.cpp beside the code it checks.
#pragma once

#include "engine/parity/parity.h"

namespace engine::parity {

json versionCase(const json& args);

// engine/geometry/geometry_parity.cpp
json flattenPathCase(const json& args);
json regionBooleanCase(const json& args);
json offsetRingsCase(const json& args);
json bufferShapesCase(const json& args);
json resampleCase(const json& args);
json pathBooleanCase(const json& args);
json skeletonCase(const json& args);
json splitPathCase(const json& args);
json contourPathCase(const json& args);

// engine/plan/stitch_blocks_parity.cpp
json blocksRespaceCase(const json& args);
json blocksDetectSpineCase(const json& args);
json blocksDetectFillCase(const json& args);
json blocksRasterOutlineCase(const json& args);

// engine/stitch/running_parity.cpp
json runningLinesCase(const json& args);

// The design compile of a corpus project by name (engine/compile/compile_parity.cpp).
json compileCorpusCase(const json& args);

// engine/stitch/fill/fill_parity.cpp
json fillRunsCase(const json& args);
json fillPlanCase(const json& args);

// The numeric floor (engine/geometry/numeric_parity.cpp).
json numSinCase(const json& args);
json numCosCase(const json& args);
json numExpCase(const json& args);
json numLogCase(const json& args);
json numAtan2Case(const json& args);
json numPowCase(const json& args);
json numJsRoundCase(const json& args);
json numNumberToTextCase(const json& args);

// Machine-format writers and readers (engine/formats/formats_parity.cpp).
json formatsWriteCase(const json& args);
json formatsReadCase(const json& args);

// The model's record checks over their shared case table, and satin widths
// (engine/model/model_parity.cpp).
json modelCheckTableCase(const json& args);
json modelSatinWidthCase(const json& args);
json modelSatinOutlineCase(const json& args);
json modelShapePathCase(const json& args);

// In-the-hoop templates, automatic openings and carried points
// (engine/ith/ith_parity.cpp).
json ithTemplateCase(const json& args);
json ithAutoOpeningsCase(const json& args);
json ithTransportCase(const json& args);
// A job of the protocol, its reply's arrays in bit form.
json ithJobCase(const json& args);

// Joined symmetry's sectors, clips and components
// (engine/model/joined_symmetry_parity.cpp).
json joinedSymmetryCase(const json& args);
// The shared table of symmetry axis transforms.
json symmetryTransformTableCase(const json& args);

// Multi-hoop queries and split designs compiled per frame
// (engine/multihoop/multihoop_parity.cpp).
json multiHoopQueryCase(const json& args);
json multiHoopFramesCase(const json& args);

// The font-pack import and the library backup (engine/fonts/fonts_parity.cpp).
json fontsImportCase(const json& args);

// The canvas's instance sets and thread heat, and the design checks with
// footprints and counts (engine/checks/checks_parity.cpp).
json checksCanvasCase(const json& args);
json checksDesignCase(const json& args);

// SVG and DXF imports (engine/import/import_parity.cpp).
json importSvgCase(const json& args);
json importDxfCase(const json& args);

// Picture tracing (engine/trace/trace_parity.cpp).
json traceRegionsCase(const json& args);
json traceCenterlinesCase(const json& args);
json tracePostProcessCase(const json& args);

}  // namespace engine::parity
