// The codes an engine Error may carry, listed once. The page mirrors this
// list as the EngineErrorCode union (web/engine/reply.ts) and a test holds the
// two together; another test holds every code the engine's sources raise to
// this list. A code is a short ASCII key ("family.case"), never prose: the
// detail beside it says what went wrong.
//
//   if (!engine::isErrorCode(e.code)) ...   // a code nobody listed
#pragma once

#include <array>
#include <string_view>

namespace engine {

inline constexpr std::array<std::string_view, 41> kErrorCodes = {
    "arrays.invalid",                 // the typed arrays beside a job's record do not fit it
    "compile.failed",                 // a stitch job failed; its diagnostic says where
    "dxf.invalid",                    // a DXF drawing that does not read, is empty or holds no supported entity
    "fill.unavailable",               // a fill pattern this engine does not sew
    "format.empty",                   // a machine file without bytes
    "format.invalid",                 // a machine file that breaks its format
    "format.io",                      // a machine file that could not be read or written
    "format.range",                   // a design beyond what the format can hold
    "format.truncated",               // a machine file that ends early
    "format.unsupported",             // a machine format this engine has no reader or writer for
    "geometry.singular",              // an affine transform without an inverse
    "image.complexityLimit",          // a picture whose tracing would pass a component, outline or line budget
    "image.dimensionsLimit",          // a picture beyond the side or pixel limits
    "image.invalid",                  // picture bytes or pixels that do not read
    "import.tooComplex",              // a drawing whose import would pass a flattening, split, merge or spline budget
    "ith.points",                     // carried in-the-hoop points that do not fit the params
    "joined.arguments",               // a joined symmetry query with malformed arguments
    "model.check",                    // an unknown model check or query
    "model.invalid",                  // a record that breaks the model's rules
    "model.json",                     // text that is not JSON
    "multihoop.invalid",              // a hoop frame or multi-hoop setting that does not read
    "parity.args",                    // a parity case with malformed arguments
    "path.invalid",                   // a flat path that does not read
    "plan.invalid",                   // a packed plan that does not read
    "polylines.invalid",              // packed polylines whose offsets do not fit
    "quilt.error.disconnected",       // a quilt pattern part that does not reach the rest
    "quilt.error.shapeRequired",      // a quilt without closed shapes
    "quilt.error.tooLarge",           // a quilt beyond its pattern or route limits
    "region.invalid",                 // a packed region whose ring counts do not fit, or an unknown boolean
    "region.unionFailed",             // a union the region library could not finish
    "rings.degenerate",               // rings without area
    "running.routeUnavailable",       // a running-stitch route this engine does not have
    "runs.invalid",                   // stitch runs that do not fit their plan
    "seed.invalid",                   // a worker's cache seed that does not read
    "svg.invalid",                    // text that is not XML, or XML whose root is not <svg>
    "svg.pathData",                   // SVG path data that does not read
    "symmetry.invalidAxis",           // a symmetry axis without a finite centre and angle or a count of 1 to 12
    "symmetry.joined.empty",          // a joined symmetry source that gives no component
    "symmetry.joined.invalidRegion",  // a sector outside the axis
    "symmetry.joined.unsupported",    // a joined symmetry source of open and closed sub-paths
    "symmetry.tooLarge",              // joined symmetry beyond its size limits
};

constexpr bool isErrorCode(std::string_view code) {
  for (std::string_view c : kErrorCodes) {
    if (c == code) return true;
  }
  return false;
}

}  // namespace engine
