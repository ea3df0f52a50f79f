/*
 * Walks the project once in object order and stops at the first broken rule, so the order of the
 * checks decides which error the caller sees. For a visible in-the-hoop object the motif
 * references come first, then the outline, kind, seam and layer checks, a pass over the steps as a
 * small state machine, and finally its prepared parts. The ids claimed by motif steps gather in
 * one set across objects, which is both the test for a double claim and the result. Without
 * geometry the outline, seam and attachment checks are left out.
 */
#include "engine/ith/ith_workflow.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/ith/ith_outline.h"
#include "engine/ith/ith_seam.h"

namespace engine::ith {

namespace {

using geometry::Line;
using geometry::Ring;
using model::DesignObject;

constexpr double kRingTolerance = 0.025;
constexpr double kAttachToleranceMm = 0.5;
// An odd count puts a sample in the exact middle: index 13 / 2 = 6 has six samples on either side,
// and attachmentHolds turns the opening about it.
constexpr int kOpeningSamples = 13;
constexpr double kAttachSeamStitchMm = 0.5;

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool hasLayer(const IthParams& p, const char* id) {
  return std::any_of(p.layers.begin(), p.layers.end(), [&](const Layer& l) { return l.id == id; });
}

// Keeps a reference to the project, which must outlive it, and serves one run, because motifs_ is
// not cleared.
class Checker {
 public:
  Checker(const model::Project& project, bool withGeometry) : project_(project), geometry_(withGeometry) {
    // Indexing everything up front lets a motif step name an object that comes later; if two
    // objects share an id, the later one wins.
    for (std::size_t i = 0; i < project.objects.size(); ++i) index_[project.objects[i].id] = i;
  }

  CalcResult<std::set<std::string>> run() {
    for (std::size_t i = 0; i < project_.objects.size(); ++i) {
      const DesignObject& o = project_.objects[i];
      if (o.mode != "ith") continue;
      auto params = readIthParams(o.params);
      if (!params) {
        // A hidden object with unreadable parameters is passed over, so its motif steps claim
        // nothing.
        if (!o.visible) continue;
        CalculationError e = params.error();
        e.objectId = o.id;
        e.diagnostic.stage = "ith-validation";
        return e;
      }
      // Runs before the visibility test, so motifs claimed by a hidden object stay in the result
      // and cannot be claimed again.
      if (auto refs = references(o, *params); !refs) return refs.error();
      if (!o.visible) continue;
      if (auto checked = checkObject(o, i, *params); !checked) return checked.error();
    }
    return motifs_;
  }

 private:
  const model::Project& project_;
  bool geometry_;
  std::map<std::string, std::size_t> index_;
  std::set<std::string> motifs_;

  const DesignObject* find(const std::string& id) const {
    const auto it = index_.find(id);
    return it == index_.end() ? nullptr : &project_.objects[it->second];
  }

  CalcStatus references(const DesignObject& o, const IthParams& p) {
    for (const Step& s : p.steps) {
      if (s.kind != "motif") {
        if (!s.objectIds.empty()) return ithFailure("references", "ith-validation", o.id);
        continue;
      }
      for (const std::string& id : s.objectIds) {
        const DesignObject* m = find(id);
        if (!m) return ithFailure("motifsMissing", "ith-validation", o.id);
        // Catches a second claim by another object and also an id listed twice within one object's
        // steps.
        if (motifs_.count(id)) {
          CalculationError e = ithFailure("references", "ith-validation", o.id);
          e.diagnostic.messageKey = "compute.ithMotifAlreadyAssigned";
          return e;
        }
        if (m->mode == "ith" || m->id == o.id) return ithFailure("references", "ith-validation", o.id);
        motifs_.insert(id);
      }
    }
    return Ok{};
  }

  CalcStatus checkObject(const DesignObject& o, std::size_t at, const IthParams& p) {
    const auto fail = [&](const char* code, const char* stage = "ith-validation") {
      return ithFailure(code, stage, o.id);
    };
    if (p.frontSeamOffsetMm > p.allowanceMm) return fail("frontOffset", "ith-front");
    if (geometry_) {
      if (auto placement = placementOutline(o.path, p, o.id); !placement) return placement.error();
      if (auto front = frontOutline(o.path, p, o.id); !front) return front.error();
    }
    const auto hasStep = [&](const char* kind) {
      return std::any_of(p.steps.begin(), p.steps.end(), [&](const Step& s) { return s.kind == kind; });
    };
    if (!hasStep("seam") || !hasStep("placement")) return fail("workflow");
    if (p.kind == "envelope") {
      if (!p.openings.empty() || !hasLayer(p, "back-overlap")) return fail("envelope");
    } else if (p.kind != "raw-edge" && p.openings.empty()) {
      return fail("opening");
    }
    if (geometry_) {
      // Built after the opening rule, so an object whose kind needs an opening and has none
      // reports "opening" rather than a seam error.
      if (auto seam = seamLines(o.path, p, true, o.id); !seam) return seam.error();
    }
    if (!hasLayer(p, "front") || !hasLayer(p, "back")) return fail("workflow");
    if (!stepOrderHolds(p)) return fail("workflow");
    return parts(o, at, p);
  }

  // The steps can be sewn in their order.
  static bool stepOrderHolds(const IthParams& p) {
    const bool zip = p.kind == "zip-pouch";
    // The flags describe the steps before the current one and are updated at the end of the loop
    // body. A layer therefore needs a placement in an earlier step, and one action may both attach
    // parts and lay the back.
    bool placed = false, anyLayer = false, backLaid = false, finished = false, attached = false;
    std::set<std::string> laid;
    for (const Step& s : p.steps) {
      const bool action = s.kind == "action";
      if (!s.construction.empty() && !(zip && (s.kind == "placement" || s.kind == "fix"))) return false;
      if (!s.seamRole.empty() && !(zip && s.kind == "seam")) return false;
      if (s.action == "open-zipper" && !(zip && action)) return false;
      if (finished && s.kind != "finish") return false;
      if (!s.layerIds.empty() && (!action || !placed)) return false;
      // Without a message key, or with the custom one, the note must hold more than whitespace.
      if (action && (!s.messageKey || *s.messageKey == "ith.action.custom") && trimmed(s.note).empty()) return false;
      if (s.action == "attach-parts" && (!action || backLaid)) return false;
      if ((s.kind == "fix" || s.kind == "motif") && backLaid) return false;
      if ((s.kind == "fix" || s.kind == "motif" || s.kind == "seam") && !anyLayer) return false;
      if (s.kind == "seam") {
        // A missing useOpenings counts as true, so an envelope's seam step has to say false
        // explicitly.
        const bool uses = s.useOpenings.value_or(true);
        if ((flatKind(p.kind) && !uses) || (p.kind == "envelope" && uses)) return false;
        if (!p.preparedPartIds.empty() && !attached) return false;
        // Even the first seam step needs every layer of the record already laid.
        for (const Layer& l : p.layers) {
          if (!laid.count(l.id)) return false;
        }
      }
      placed = placed || s.kind == "placement";
      finished = finished || s.kind == "finish";
      attached = attached || s.action == "attach-parts";
      for (const std::string& id : s.layerIds) {
        laid.insert(id);
        anyLayer = true;
        backLaid = backLaid || id == "back";
      }
    }
    return true;
  }

  CalcStatus parts(const DesignObject& o, std::size_t at, const IthParams& p) {
    for (const std::string& id : p.preparedPartIds) {
      const auto it = index_.find(id);
      // A part must sit at a smaller index than this object, which also rules out the object
      // itself.
      if (it == index_.end() || it->second >= at) return ithFailure("references", "ith-validation", o.id);
      const DesignObject& part = project_.objects[it->second];
      if (part.mode != "ith" || !part.visible) return ithFailure("references", "ith-validation", o.id);
    }
    if (geometry_) {
      for (const Attachment& a : p.attachments) {
        if (!attachmentHolds(o, p, a)) return ithFailure("parts", "ith-parts", o.id);
      }
    }
    for (const std::string& id : p.preparedPartIds) {
      const bool attachedPart =
          std::any_of(p.attachments.begin(), p.attachments.end(), [&](const Attachment& a) { return a.partId == id; });
      if (!attachedPart) return ithFailure("parts", "ith-validation", o.id);
    }
    return Ok{};
  }

  // The part's opening, carried to the attachment, lies on this object's seam.
  bool attachmentHolds(const DesignObject& o, const IthParams& p, const Attachment& a) const {
    const DesignObject* part = find(a.partId);
    if (!part) return false;
    auto partParams = readIthParams(part->params);
    if (!partParams || !(flatKind(partParams->kind) || partParams->kind == "raw-edge")) return false;
    auto samples = openingSamples(*part, *partParams);
    if (!samples) return false;

    Rings outline;
    for (const model::Subpath& sub : o.path.subpaths) outline.push_back(geometry::flattenSubpath(sub, kRingTolerance));
    if (distanceToLines(a.position, outline, true) > kAttachToleranceMm) return false;

    // The trial seam uses a copy with a single pass and 0.5 mm stitches; the object's own
    // parameters stay untouched.
    IthParams single = p;
    single.passes = 1;
    single.stitchLenMm = kAttachSeamStitchMm;
    auto seam = seamLines(o.path, single, true, o.id);
    if (!seam) return false;
    const double angle = geometry::degToRad(a.angleDeg);
    const double c = num::cos(angle), s = num::sin(angle);
    const Point centre = (*samples)[kOpeningSamples / 2];
    for (Point q : *samples) {
      const Point d = q - centre;
      // Turns the sample's offset from the middle by the angle and moves the middle to the
      // attachment. With position (50, 0) and 90 degrees, an offset of (3, 0) lands at (50, 3).
      const Point carried{a.position.x + c * d.x - s * d.y, a.position.y + s * d.x + c * d.y};
      // Lines are taken as open here, so the gap between a line's last and first point does not
      // count as seam.
      if (distanceToLines(carried, *seam, false) > kAttachToleranceMm) return false;
    }
    return true;
  }

  // 13 points along the part's first opening; a raw-edge part without one
  // is opened along its first segment.
  static std::optional<Line> openingSamples(const DesignObject& part, const IthParams& p) {
    // The first sub-path must qualify even when the opening lies on another one.
    if (part.path.subpaths.empty() || !part.path.subpaths[0].closed || part.path.subpaths[0].anchors.size() < 2) {
      return std::nullopt;
    }
    const model::Subpath& sub = part.path.subpaths[0];
    const Ring ring = geometry::flattenSubpath(sub, kRingTolerance);
    const double perimeter = geometry::polylineLength(ring, true);
    if (ring.size() < 3 || perimeter <= 0) return std::nullopt;
    Opening opening;
    if (!p.openings.empty()) {
      opening = p.openings.front();
    } else if (p.kind == "raw-edge") {
      // The segment's share t of the perimeter gives an opening centred at t / 2 that spans all of
      // it. With a first side of 20 in a perimeter of 60, t is 1/3, the centre 1/6 and the length
      // 20, so the samples run from 0 to 20.
      const model::Subpath first{{sub.anchors[0], sub.anchors[1]}, false};
      const double t = geometry::polylineLength(geometry::flattenSubpath(first, kRingTolerance), false) / perimeter;
      opening = {0, t / 2, t * perimeter, "fill"};
    } else {
      return std::nullopt;
    }
    if (opening.ring != 0) {
      if (opening.ring >= part.path.subpaths.size()) return std::nullopt;
      return openingSamplesOn(geometry::flattenSubpath(part.path.subpaths[opening.ring], kRingTolerance), opening);
    }
    return openingSamplesOn(ring, opening);
  }

  static std::optional<Line> openingSamplesOn(const Ring& ring, const Opening& opening) {
    if (ring.size() < 3) return std::nullopt;
    const geometry::PolylineWalker walker(ring, true);
    const double P = walker.length();
    Line out;
    for (int j = 0; j < kOpeningSamples; ++j) {
      double s = opening.position * P - opening.lengthMm / 2 + opening.lengthMm * j / (kOpeningSamples - 1);
      // Wraps the distance into the ring, since an opening may span its start: with P = 60,
      // position 0 and length 6 the first sample is -3 and becomes 57.
      s -= std::floor(s / P) * P;
      out.push_back(walker.at(s).p);
    }
    return out;
  }

  // Smallest distance from p to the lines; with no lines it stays infinite, so the callers'
  // tolerance tests fail. A line of one point has no segment and is measured as that point.
  static double distanceToLines(Point p, const std::vector<Line>& lines, bool closed) {
    double best = std::numeric_limits<double>::infinity();
    for (const Line& l : lines) {
      if (l.size() == 1) best = std::min(best, geometry::distance(p, l[0]));
      for (std::size_t k = 0; k + 1 < l.size(); ++k)
        best = std::min(best, geometry::distanceToSegment(p, l[k], l[k + 1]));
      if (closed && l.size() > 2) best = std::min(best, geometry::distanceToSegment(p, l.back(), l.front()));
    }
    return best;
  }
};

}  // namespace

CalcResult<std::set<std::string>> validateIth(const model::Project& project, bool withGeometry) {
  return Checker(project, withGeometry).run();
}

}  // namespace engine::ith
