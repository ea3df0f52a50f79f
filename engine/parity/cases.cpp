/*
 * Binds the name a corpus line gives in its "fn" field to the function that computes its answer.
 * evaluateCase walks this table from the top and runs the first entry whose name matches, handing
 * it the line's args, so a function declared in cases.h can't be reached from a corpus until it
 * has a row here. The names are part of the corpus format: renaming one turns existing lines into
 * "unknown case kind" answers.
 */
#include "engine/parity/cases.h"

#include "engine/version.h"

namespace engine::parity {

// The args go unread, so a line holding just the "fn" field works here: evaluateCase then passes a
// null json.
json versionCase(const json&) { return engineVersion(); }

const std::vector<CaseKind>& caseKinds() {
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // valid.
  static const std::vector<CaseKind> kinds = {
      {"version", versionCase},
      {"compileCorpus", compileCorpusCase},
      {"flattenPath", flattenPathCase},
      {"regionBoolean", regionBooleanCase},
      {"offsetRings", offsetRingsCase},
      {"bufferShapes", bufferShapesCase},
      {"resample", resampleCase},
      {"pathBoolean", pathBooleanCase},
      {"skeleton", skeletonCase},
      {"splitPath", splitPathCase},
      {"contourPath", contourPathCase},
      {"blocks.respace", blocksRespaceCase},
      {"blocks.detectSpine", blocksDetectSpineCase},
      {"blocks.detectFill", blocksDetectFillCase},
      {"blocks.rasterOutline", blocksRasterOutlineCase},
      {"runningLines", runningLinesCase},
      {"fillRuns", fillRunsCase},
      {"fillPlan", fillPlanCase},
      {"num.sin", numSinCase},
      {"num.cos", numCosCase},
      {"num.exp", numExpCase},
      {"num.log", numLogCase},
      {"num.atan2", numAtan2Case},
      {"num.pow", numPowCase},
      {"num.jsRound", numJsRoundCase},
      {"num.numberToText", numNumberToTextCase},
      {"formatsWrite", formatsWriteCase},
      {"formatsRead", formatsReadCase},
      {"model.checkTable", modelCheckTableCase},
      {"model.satinWidth", modelSatinWidthCase},
      {"ith.template", ithTemplateCase},
      {"ith.autoOpenings", ithAutoOpeningsCase},
      {"ith.transport", ithTransportCase},
      {"ith.job", ithJobCase},
      {"model.satinOutline", modelSatinOutlineCase},
      {"model.shapePath", modelShapePathCase},
      {"joined.symmetry", joinedSymmetryCase},
      {"symmetry.transformTable", symmetryTransformTableCase},
      {"checks.canvas", checksCanvasCase},
      {"multihoop.query", multiHoopQueryCase},
      {"multihoop.frames", multiHoopFramesCase},
      {"checks.design", checksDesignCase},
      {"fonts.import", fontsImportCase},
      {"import.svg", importSvgCase},
      {"import.dxf", importDxfCase},
      {"trace.regions", traceRegionsCase},
      {"trace.centerlines", traceCenterlinesCase},
      {"trace.postProcess", tracePostProcessCase},
  };
  return kinds;
}

}  // namespace engine::parity
