/*
 * Splits a project into the hoop frames needed to sew it: one for each prepared part that sews
 * something, then one compiled without a root. ithPackage normalises and validates the project,
 * counts the parts, and compiles the project once per root. The hoop is centred on what each plan
 * sews, and plan and project are moved by the same distance so that its centre becomes the origin.
 * The cutting pieces are then built from the moved project, so they share the frame's coordinates.
 * An error at any step ends the whole package; no partial list is returned.
 */
#include "engine/ith/ith_package.h"

#include <algorithm>
#include <map>

#include "engine/compile/design_compile.h"
#include "engine/geometry/flatten.h"
#include "engine/ith/ith_envelope.h"
#include "engine/ith/ith_motifs.h"
#include "engine/ith/ith_outline.h"
#include "engine/ith/ith_transport.h"
#include "engine/ith/ith_workflow.h"
#include "engine/model/transform_params.h"
#include "engine/multihoop/frame_planning.h"

namespace engine::ith {

namespace {

using model::DesignObject;

// Bounds the walk over the listings. A part is walked again for each way that leads to it, so
// shared parts can multiply the work, and parts that list each other in a circle would never end
// without this limit.
constexpr std::size_t kMaxQuantitySteps = 10'000;
constexpr std::size_t kMaxFrames = 128;
constexpr double kHoopSlackMm = 0.05;

// How many of each prepared part the design needs: every article that is
// no part counts once, and each part as often as the articles listing it.
CalcResult<std::map<std::string, int>> partQuantities(const model::Project& project,
                                                      const std::vector<std::string>& parts) {
  std::map<std::string, const DesignObject*> byId;
  for (const DesignObject& o : project.objects) byId[o.id] = &o;
  std::map<std::string, int> quantity;
  std::size_t steps = 0;
  // Depth first over the listings; an explicit stack keeps deep chains off the call stack.
  std::vector<std::pair<const DesignObject*, int>> todo;
  for (const DesignObject& o : project.objects) {
    const bool isPart = std::find(parts.begin(), parts.end(), o.id) != parts.end();
    if (o.mode == "ith" && o.visible && !isPart) todo.push_back({&o, 1});
  }
  // Work is taken from the back, so this reversal and the backward loop below make the walk follow
  // project and listing order. That decides which object an error names first.
  std::reverse(todo.begin(), todo.end());
  while (!todo.empty()) {
    auto [o, count] = todo.back();
    todo.pop_back();
    auto params = readIthParams(o->params);
    if (!params) continue;
    for (auto it = params->preparedPartIds.rbegin(); it != params->preparedPartIds.rend(); ++it) {
      const auto part = byId.find(*it);
      if (++steps > kMaxQuantitySteps || part == byId.end() || part->second->mode != "ith") {
        return ithFailure("references", "ith-validation", o->id);
      }
      // Each way from an article down to a part adds one. If articles A and B both list P, and P
      // lists Q, then P is walked twice and both P and Q end at 2.
      quantity[*it] += count;
      todo.push_back({part->second, count});
    }
  }
  return quantity;
}

void movePathJson(json& path, Point d) {
  if (!path.is_object() || !path.contains("subpaths") || !path["subpaths"].is_array()) return;
  for (json& sub : path["subpaths"]) {
    if (!sub.is_object() || !sub.contains("anchors") || !sub["anchors"].is_array()) continue;
    for (json& a : sub["anchors"]) {
      // Handles hold absolute positions like the anchor point itself, so they move along with it;
      // a handle that is missing or null is passed over.
      for (const char* key : {"p", "hIn", "hOut"}) {
        if (!a.contains(key) || !a[key].is_object()) continue;
        a[key]["x"] = a[key]["x"].get<double>() + d.x;
        a[key]["y"] = a[key]["y"].get<double>() + d.y;
      }
    }
  }
}

// The project moved by d, as the frame's project: no picture, no bundled patches.
json movedProject(const model::Project& project, Point d) {
  json out = project.raw;
  out["image"] = nullptr;
  out["bundlePatches"] = false;
  // Parsed objects and raw records are paired by index, so both lists must keep the same order.
  for (std::size_t i = 0; i < project.objects.size() && i < out["objects"].size(); ++i) {
    const DesignObject& o = project.objects[i];
    json& j = out["objects"][i];
    movePathJson(j["path"], d);
    // A shift touches only the offset, in entries 4 and 5; the first four entries stay as they
    // are.
    if (o.stitchPlacement) {
      j["stitchPlacement"][4] = (*o.stitchPlacement)[4] + d.x;
      j["stitchPlacement"][5] = (*o.stitchPlacement)[5] + d.y;
    }
    if (o.mode != "ith") {
      model::transformRecordParams(j, geometry::translation(d.x, d.y));
      continue;
    }
    auto after = model::pathFromJson(j["path"]);
    const Json params = Json::parse(o.params.dump(), nullptr, false);
    // In-the-hoop params can hold positions tied to the path. Those points are collected from the
    // old path, shifted by d, and handed over with both paths so that the params are rewritten to
    // match. Without a result the params stay as copied.
    std::vector<Point> carried = ithCarriedPoints(o.path, params);
    for (Point& p : carried) p = p + d;
    if (!after) continue;
    auto moved = transportIthParams(o.path, *after, params, carried);
    if (moved && moved->has_value()) j["params"] = json::parse((*moved)->dump());
  }
  return out;
}

void movePlan(plan::StitchPlan& plan, Point d) {
  for (plan::Stitch& s : plan.stitches) {
    s.x += d.x;
    s.y += d.y;
  }
  plan.stats.minX += d.x;
  plan.stats.maxX += d.x;
  plan.stats.minY += d.y;
  plan.stats.maxY += d.y;
  // The report is kept as text and has to be parsed, shifted and written back. One that does not
  // parse to the expected shape is left as it is.
  if (plan.positionCompensationJson.empty()) return;
  json report = json::parse(plan.positionCompensationJson, nullptr, false);
  if (!report.is_object() || !report.contains("objects") || !report["objects"].is_array()) return;
  for (json& o : report["objects"]) {
    for (const char* key : {"from", "to"}) {
      if (!o.contains(key) || !o[key].is_object()) continue;
      o[key]["x"] = o[key]["x"].get<double>() + d.x;
      o[key]["y"] = o[key]["y"].get<double>() + d.y;
    }
    if (!o.contains("bounds") || !o["bounds"].is_object()) continue;
    for (const char* key : {"minX", "maxX"}) o["bounds"][key] = o["bounds"][key].get<double>() + d.x;
    for (const char* key : {"minY", "maxY"}) o["bounds"][key] = o["bounds"][key].get<double>() + d.y;
  }
  plan.positionCompensationJson = report.dump();
}

// Mirroring alone would flip the direction in which the ring turns; reading the points backwards
// keeps it. With the axis at x = 4, a point at x = 10 lands at -2.
geometry::Ring mirroredRing(const geometry::Ring& ring, double axisX) {
  geometry::Ring out;
  for (auto it = ring.rbegin(); it != ring.rend(); ++it) out.push_back({2 * axisX - it->x, it->y});
  return out;
}

// The pieces of one in-the-hoop object of the frame (in the frame's place).
CalcResult<std::vector<PackagePiece>> piecesOf(const DesignObject& o, int quantity) {
  auto params = readIthParams(o.params);
  if (!params) return params.error();
  const geometry::Bounds bounds = geometry::pathBounds(o.path);
  // A mirrored piece is mirrored about a line 1 mm left of the shape's
  // middle. Only its shape matters for cutting; where it lands does not.
  const double axisX = (bounds.minX + bounds.maxX - 2) / 2;
  std::vector<PackagePiece> pieces;
  const auto add = [&](std::size_t layer, geometry::Rings path, std::vector<geometry::Line> folds) {
    // A piece without a layer of its own is dropped: with two layers, an envelope gives no second
    // back.
    if (layer >= params->layers.size()) return;
    const Layer& l = params->layers[layer];
    // True for a top layer with its wrong face and for a layer elsewhere with another face. A top
    // layer with the face "right" is cut as drawn.
    const bool mirrored = (l.location == "top") == (l.face == "wrong");
    if (mirrored) {
      for (geometry::Ring& r : path) r = mirroredRing(r, axisX);
      for (geometry::Line& f : folds) {
        for (Point& p : f) p.x = 2 * axisX - p.x;
      }
    }
    pieces.push_back({o.id, l.name, std::move(path), std::move(folds), quantity, mirrored});
  };
  if (params->kind == "envelope" && params->envelope) {
    auto g = envelopeGeometry(o.path, *params->envelope, params->allowanceMm, o.id);
    if (!g) return g.error();
    add(0, g->front, {});
    add(1, {g->backs[0]}, {g->folds[0]});
    add(2, {g->backs[1]}, {g->folds[1]});
    return pieces;
  }
  auto outline = placementOutline(o.path, *params, o.id);
  if (!outline) return outline.error();
  for (std::size_t k = 0; k < params->layers.size(); ++k) add(k, *outline, {});
  return pieces;
}

// Points of other commands are left out, so the hoop test and the centring go by what is sewn. A
// plan without stitches gives empty bounds.
geometry::Bounds stitchExtent(const plan::StitchPlan& plan) {
  geometry::Bounds b;
  for (const plan::Stitch& s : plan.stitches) {
    if (s.cmd == plan::Command::Stitch) b.add(Point{s.x, s.y});
  }
  return b;
}

}  // namespace

CalcResult<std::vector<PackageFrame>> ithPackage(const model::Project& given, const model::Snap& snap) {
  auto normalised = normalisedIthProject(given);
  if (!normalised) return normalised.error();
  // Refers into the normalised result when there is one, so that result has to outlive every use
  // of project.
  const model::Project& project = *normalised ? **normalised : given;
  auto checked = validateIth(project);
  if (!checked) return checked.error();
  std::vector<std::string> parts;
  for (const DesignObject& o : project.objects) {
    if (o.mode != "ith") continue;
    auto params = readIthParams(o.params);
    if (!params) continue;
    for (const std::string& id : params->preparedPartIds) {
      if (std::find(parts.begin(), parts.end(), id) == parts.end()) parts.push_back(id);
    }
  }
  auto quantities = partQuantities(project, parts);
  if (!quantities) return quantities.error();

  std::vector<std::optional<std::string>> roots;
  for (const DesignObject& o : project.objects) {
    // Frames of parts follow project order, whatever the order of the listings; the frame without
    // a root comes last and counts towards kMaxFrames.
    if (std::find(parts.begin(), parts.end(), o.id) != parts.end()) roots.push_back(o.id);
  }
  roots.push_back(std::nullopt);
  if (roots.size() > kMaxFrames) return ithFailure("package", "ith-validation", "");

  std::vector<PackageFrame> frames;
  for (const std::optional<std::string>& root : roots) {
    compile::CompileOptions options;
    options.tieStitches = true;
    options.ithFrameRootId = root.value_or("");
    std::vector<std::string> sewing;
    // Collects each object once, in the order in which it first has runs. Objects without runs
    // stay out and later get no pieces in this frame.
    options.onObjectRuns = [&](const DesignObject& o, const compile::Items& items) {
      const bool runs = std::any_of(items.begin(), items.end(), [](const compile::PlanItem& i) { return i.isRun(); });
      if (runs && std::find(sewing.begin(), sewing.end(), o.id) == sewing.end()) sewing.push_back(o.id);
    };
    auto plan = compile::compileDesign(project, options, snap);
    if (!plan) return plan.error();
    const geometry::Bounds extent = stitchExtent(*plan);
    // A root that sews nothing takes no number: if the second of three roots is empty, the frames
    // are numbered 1 and 2.
    if (extent.empty()) continue;
    // Only the size matters, not the place, as the frame is centred afterwards. With the slack, a
    // hoop 100 mm wide takes up to 100.05 mm.
    if (extent.width() > project.hoop.widthMm + kHoopSlackMm ||
        extent.height() > project.hoop.heightMm + kHoopSlackMm) {
      return ithFailure("split", "ith-validation", root.value_or(""));
    }
    // The frame's hoop is centred on what it sews; its centre becomes the origin.
    const Point c = multihoop::centredFrame(extent, project.hoop.widthMm, project.hoop.heightMm).centre();
    // With the centre at (120, 80), d is (-120, -80) and a stitch at (130, 85) moves to (10, 5).
    const Point d{-c.x, -c.y};
    PackageFrame frame;
    frame.index = static_cast<int>(frames.size()) + 1;
    frame.rootId = root;
    // A part that no visible article leads to has no entry in the map and gets 0 here.
    frame.quantity = root ? (*quantities)[*root] : 1;
    frame.project = movedProject(project, d);
    movePlan(*plan, d);
    frame.plan = std::move(*plan);
    frame.objectIds = sewing;
    auto moved = model::projectFromJson(frame.project);
    if (!moved) return CalculationError{"ith.error.package", moved.error().detail, {}, "", {}};
    for (const DesignObject& o : moved->objects) {
      if (o.mode != "ith" || std::find(sewing.begin(), sewing.end(), o.id) == sewing.end()) continue;
      auto pieces = piecesOf(o, frame.quantity);
      if (!pieces) return pieces.error();
      frame.pieces.insert(frame.pieces.end(), pieces->begin(), pieces->end());
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

// The plan comes from the caller as finished json; frame.plan is not read here.
json packageFrameJson(const PackageFrame& frame, json plan) {
  const auto pointsJson = [](const std::vector<Point>& points) {
    json out = json::array();
    for (const Point p : points) out.push_back({{"x", p.x}, {"y", p.y}});
    return out;
  };
  json pieces = json::array();
  for (const PackagePiece& p : frame.pieces) {
    model::Path path;
    for (const geometry::Ring& r : p.path) {
      model::Subpath sub{{}, true};
      // Ring points become anchors without handles, so the piece keeps its straight edges.
      for (const Point q : r) sub.anchors.push_back({q, std::nullopt, std::nullopt, false});
      path.subpaths.push_back(std::move(sub));
    }
    json folds = json::array();
    for (const geometry::Line& f : p.folds) folds.push_back(pointsJson(f));
    pieces.push_back({{"ownerId", p.ownerId},
                      {"name", p.name},
                      {"path", model::pathToJson(path)},
                      {"folds", std::move(folds)},
                      {"quantity", p.quantity},
                      {"mirrored", p.mirrored}});
  }
  json out = {{"index", frame.index}};
  // The key is absent, not null, for the frame without a root.
  if (frame.rootId) out["rootId"] = *frame.rootId;
  out["quantity"] = frame.quantity;
  out["project"] = frame.project;
  out["plan"] = std::move(plan);
  out["objectIds"] = frame.objectIds;
  out["pieces"] = std::move(pieces);
  return out;
}

}  // namespace engine::ith
