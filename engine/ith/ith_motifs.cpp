/*
 * Decides from the outlines which in-the-hoop object sews each motif, and rewrites the motif steps
 * to match. The Assigner first checks the articles' own outlines, then joins stitching objects
 * into groups, tests each group against the closed articles and gives it to the single one that
 * holds it. Results are remembered across calls under a key made from the object records and
 * generator names. The public functions apply a remembered result to a copy of the caller's
 * project, or turn its first issue into an error.
 */
#include "engine/ith/ith_motifs.h"

#include <algorithm>
#include <set>

#include "engine/compile/glyph_objects.h"
#include "engine/compile/lru_cache.h"
#include "engine/geometry/disjoint_sets.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/region.h"
#include "engine/geometry/region_index.h"
#include "engine/model/satin_outline.h"

namespace engine::ith {

namespace {

using geometry::Point;
using model::DesignObject;
using model::Path;
using nlohmann::json;

constexpr double kFlattenMm = 0.02;
// An overlap must exceed this area to count, so slivers from rounding along a shared edge do not
// make two shapes overlap.
constexpr double kAreaEpsilon = 1e-8;
constexpr double kNearBoundaryMm = 1e-6;
// Measured along a segment from 0 to 1, not in millimetres.
constexpr double kPieceEpsilon = 1e-10;

// The member of a record, null when the record is no object or lacks it.
const json& member(const json& record, const char* key) {
  // Null stands in for a missing member, so calls can be nested without checks between them. The
  // result refers into the record, which must outlive it.
  static const json none;
  return record.is_object() && record.contains(key) ? record[key] : none;
}

// A path as the containment test sees it: the region of its closed
// sub-paths, its open lines, its single points and its anchor box.
struct Shape {
  geometry::Region region;
  std::vector<std::vector<Point>> open;
  std::vector<Point> points;
  geometry::Bounds box;
};

Shape shapeOf(const Path& path) {
  Shape s;
  geometry::Rings rings;
  for (const model::Subpath& sub : path.subpaths) {
    // A sub-path of one anchor counts as a point whether closed or not; an empty one is skipped by
    // the next line.
    if (sub.anchors.size() == 1) s.points.push_back(sub.anchors.front().p);
    if (sub.anchors.size() < 2) continue;
    std::vector<Point> line = geometry::flattenSubpath(sub, kFlattenMm);
    if (sub.closed) {
      // Fewer than three points enclose no area, so such a ring is left out of the region.
      if (line.size() >= 3) rings.push_back(std::move(line));
    } else {
      s.open.push_back(std::move(line));
    }
  }
  s.region = geometry::regionFromRings(rings);
  s.box = geometry::anchorBounds(path);
  return s;
}

bool disjoint(const geometry::Bounds& a, const geometry::Bounds& b) {
  if (a.empty() || b.empty()) return true;
  return a.maxX < b.minX - kNearBoundaryMm || b.maxX < a.minX - kNearBoundaryMm || a.maxY < b.minY - kNearBoundaryMm ||
         b.maxY < a.minY - kNearBoundaryMm;
}

// Each part of a can set either flag, and both together mean Partial: a 10 by 10 square half in b
// has area 50 on each side. Shapes that share just an edge have no common area and are Outside.
// The test is not symmetric: a counts with its lines and points, b with its region alone.
Containment containmentOf(const Shape& a, const Shape& b) {
  if (disjoint(a.box, b.box)) return Containment::Outside;
  bool inside = false, outside = false;
  if (!a.region.empty()) {
    inside = geometry::regionArea(geometry::regionIntersection(a.region, b.region)) > kAreaEpsilon;
    outside = geometry::regionArea(geometry::regionDifference(a.region, b.region)) > kAreaEpsilon;
  }
  if (!a.open.empty() || !a.points.empty()) {
    const geometry::RegionIndex index(geometry::regionRings(b.region));
    const auto count = [&](Point p) {
      if (index.contains(p) || index.distance(p) <= kNearBoundaryMm) {
        inside = true;
      } else {
        outside = true;
      }
    };
    // Each open line is cut where it crosses b's outline; the middle of each
    // piece tells on which side the piece lies.
    for (const std::vector<Point>& line : a.open) {
      for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Point p = line[i], q = line[i + 1];
        // The cuts are positions along the segment. Cuts at 0, 0.3 and 1 give two pieces, tested
        // at 0.15 and 0.65.
        const std::vector<double> cuts = index.segmentCuts(p, q);
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
          // The middle of a piece this short lies practically on the crossing and would count as
          // inside by the boundary tolerance, so a line that merely touches b could turn Partial.
          if (cuts[k + 1] - cuts[k] <= kPieceEpsilon) continue;
          const double t = (cuts[k] + cuts[k + 1]) / 2;
          count({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
      }
    }
    for (Point p : a.points) count(p);
  }
  if (inside && !outside) return Containment::Inside;
  return inside && outside ? Containment::Partial : Containment::Outside;
}

Path closedPath(const std::vector<std::vector<Point>>& outlines) {
  Path path;
  for (const std::vector<Point>& ring : outlines) {
    model::Subpath sub;
    sub.closed = true;
    for (Point p : ring) sub.anchors.push_back({p, std::nullopt, std::nullopt});
    path.subpaths.push_back(std::move(sub));
  }
  return path;
}

// A satin without a stated centre-line role is still one when no sub-path is closed, since an open
// path cannot be its outline.
bool isCentreLineSatin(const DesignObject& o) {
  if (o.mode != "satin") return false;
  if (member(o.params, "pathRole") == "centerline") return true;
  return std::none_of(o.path.subpaths.begin(), o.path.subpaths.end(), [](const model::Subpath& s) { return s.closed; });
}

// The path that stands for a motif: a stitch-font glyph's needle runs
// without its frame markers, a centre-line satin's outline (without foam, a
// constant width when it has no profile), else the object's path. Nothing
// when a glyph's frame cannot be found.
std::optional<Path> motifRegionPath(const DesignObject& o) {
  if (compile::hasStitchSource(o)) {
    // The number of leading sub-paths that are needle runs: with 5 sub-paths and a frame at 3,
    // sub-paths 0 to 2 are kept. A frame at 5 keeps them all. The range check keeps the copy below
    // within the list.
    const json& frame = member(member(o.raw, "stitchSource"), "frameSubpath");
    if (!frame.is_number_integer() || frame.get<long long>() < 0 ||
        frame.get<long long>() > static_cast<long long>(o.path.subpaths.size())) {
      return std::nullopt;
    }
    Path glyph;
    glyph.subpaths.assign(o.path.subpaths.begin(), o.path.subpaths.begin() + frame.get<long long>());
    return glyph;
  }
  if (!isCentreLineSatin(o)) return o.path;
  if (!o.params.is_object()) return o.path;
  json satin = o.params;
  satin.erase("foam");
  if (!satin.contains("widthProfile")) {
    // Without a profile both ends get the same width: a widthMm of 3 becomes 3 at position 0 and 3
    // at position 1.
    const json width = member(satin, "widthMm");
    satin["widthProfile"] = json::array({{{"position", 0}, {"widthMm", width}}, {{"position", 1}, {"widthMm", width}}});
  }
  const auto outlines = model::satinOutline(o.path, satin);
  // When no outline can be built, the centre line itself is tested.
  return outlines.empty() ? o.path : closedPath(outlines);
}

// For such a partner genId holds the id of its primary object, not of a generator; motifGroups
// relies on this to join the two.
bool isGradientPartner(const DesignObject& o) {
  return o.mode == "fill" && member(member(o.params, "gradient"), "part") == 2;
}

// Objects that count as one motif: stitching objects (no in-the-hoop
// object, no registration mark, no basting frame) joined by a group or a
// generator that is not an in-the-hoop object's, and gradient partners with
// their primaries. Each group in project order, listed by its first member.
std::vector<std::vector<std::size_t>> motifGroups(const model::Project& p) {
  // Keys shared with an article join nothing. Two motifs grouped together with their article
  // therefore stay separate and are each tested alone.
  std::set<std::string> ithGroups, ithGenerators;
  for (const DesignObject& o : p.objects) {
    if (o.mode != "ith") continue;
    if (!o.groupId.empty()) ithGroups.insert(o.groupId);
    if (!o.genId.empty()) ithGenerators.insert(o.genId);
  }
  const auto candidate = [](const DesignObject& o) {
    return o.mode != "ith" && o.mode != "none" && !o.registration && !o.bastingFrame;
  };
  const std::size_t n = p.objects.size();
  geometry::DisjointSets groups(n);
  std::map<std::string, std::size_t> firstByKey, indexOf;
  // Holds candidates alone, so a gradient partner whose primary is no candidate is not joined to
  // it.
  for (std::size_t i = 0; i < n; ++i) {
    if (candidate(p.objects[i])) indexOf.emplace(p.objects[i].id, i);
  }
  // The first object with a key is recorded and later ones are united with it. The prefixes on the
  // keys keep a group and a generator with the same id apart.
  const auto joinByKey = [&](const std::string& key, std::size_t i) {
    const auto [it, added] = firstByKey.emplace(key, i);
    if (!added) groups.unite(static_cast<int>(it->second), static_cast<int>(i));
  };
  const bool haveGenerators = p.generators.is_object();
  for (std::size_t i = 0; i < n; ++i) {
    const DesignObject& o = p.objects[i];
    if (!candidate(o)) continue;
    if (!o.groupId.empty() && !ithGroups.count(o.groupId)) joinByKey("group\n" + o.groupId, i);
    // A generator id joins objects only while the project still lists that generator.
    if (!o.genId.empty() && haveGenerators && p.generators.contains(o.genId) && !ithGenerators.count(o.genId)) {
      joinByKey("generator\n" + o.genId, i);
    }
    if (isGradientPartner(o)) {
      if (const auto it = indexOf.find(o.genId); it != indexOf.end())
        groups.unite(static_cast<int>(it->second), static_cast<int>(i));
    }
  }
  std::vector<std::vector<std::size_t>> out;
  // Maps each set's root to its place in the output. Walking the objects in order sorts the groups
  // by first member and the members by index; an object joined to nothing forms a group of its
  // own.
  std::map<int, std::size_t> slotOfRoot;
  for (std::size_t i = 0; i < n; ++i) {
    if (!candidate(p.objects[i])) continue;
    const auto [it, added] = slotOfRoot.emplace(groups.find(static_cast<int>(i)), out.size());
    if (added) out.emplace_back();
    out[it->second].push_back(i);
  }
  return out;
}

// Serves a single run over one project: run() moves the collected issues out at its end. The
// project is held by reference and must outlive the object.
class Assigner {
 public:
  explicit Assigner(const model::Project& p) : p_(p) {}

  // The order of the passes sets the order of the issues: open outlines, then overlaps, then
  // motifs. firstIthIssue reports the front one, so moving a pass changes which error a compile
  // shows.
  MotifAssignment run() {
    MotifAssignment result{p_, {}, {}, false};
    std::vector<std::size_t> usable;
    for (std::size_t i = 0; i < p_.objects.size(); ++i) {
      const DesignObject& o = p_.objects[i];
      if (o.mode != "ith") continue;
      // The check for an empty path is needed because all_of passes on an empty list. The region
      // must also enclose something.
      const bool closed = !o.path.subpaths.empty() &&
                          std::all_of(o.path.subpaths.begin(), o.path.subpaths.end(),
                                      [](const model::Subpath& s) { return s.closed; }) &&
                          !shape(i).region.empty();
      if (closed) {
        // Hidden articles are kept too: they can own motifs but raise no issues.
        usable.push_back(i);
      } else if (o.visible) {
        report(o, "ith.error.closed");
      }
    }
    for (std::size_t x = 0; x < usable.size(); ++x) {
      for (std::size_t y = x + 1; y < usable.size(); ++y) {
        const DesignObject& a = p_.objects[usable[x]];
        const DesignObject& b = p_.objects[usable[y]];
        if (!a.visible || !b.visible) continue;
        // One article inside another is an overlap as well; two that share just an edge are not.
        if (containmentOf(shape(usable[x]), shape(usable[y])) != Containment::Outside) {
          report(a, "ith.error.overlap");
          report(b, "ith.error.overlap");
        }
      }
    }
    // In-the-hoop object index -> motif step index -> the objects assigned.
    std::map<std::size_t, std::map<std::size_t, std::set<std::size_t>>> assigned;
    for (const std::vector<std::size_t>& group : motifGroups(p_)) {
      std::vector<std::size_t> visible;
      for (std::size_t m : group) {
        if (p_.objects[m].visible) visible.push_back(m);
      }
      // Hidden members do not influence the test unless the whole group is hidden. A fully hidden
      // group can still be assigned, but it raises no issue about its position.
      const std::vector<std::size_t>& tested = visible.empty() ? group : visible;
      const auto reportVisible = [&](const char* key) {
        for (std::size_t m : visible) report(p_.objects[m], key);
      };
      std::vector<std::size_t> containers;
      for (std::size_t holder : usable) {
        const bool holderVisible = p_.objects[holder].visible;
        bool all = true, some = false, broken = false;
        for (std::size_t m : tested) {
          const Shape* motif = motifShape(m);
          if (!motif) {
            broken = true;
            break;
          }
          const Containment c = containmentOf(*motif, shape(holder));
          all = all && c == Containment::Inside;
          // Taken over the group: of two letters, one inside and one outside, all is false and
          // some is true, so the group counts as crossing the edge.
          some = some || c != Containment::Outside;
        }
        if (broken) {
          if (holderVisible) reportVisible("ith.error.motifGeometry");
        } else if (all) {
          // Holders are collected first and the choice is made after the loop, because a hidden
          // article may hold the same group as a visible one.
          containers.push_back(holder);
        } else if (holderVisible && !visible.empty() && some) {
          reportVisible("ith.error.motifOutside");
        }
      }
      std::vector<std::size_t> candidates;
      for (std::size_t c : containers) {
        if (p_.objects[c].visible) candidates.push_back(c);
      }
      // Visible holders win, and hidden ones count when there is no visible one. With no holder,
      // or with several left, the group stays unassigned.
      if (candidates.empty()) candidates = containers;
      if (candidates.size() != 1) continue;
      const std::size_t owner = candidates.front();
      const json& steps = stepsOf(p_.objects[owner]);
      std::vector<std::size_t> motifSteps;
      for (std::size_t s = 0; s < steps.size(); ++s) {
        if (member(steps[s], "kind") == "motif") motifSteps.push_back(s);
      }
      // The group has an owner but no step to sew it in, so the issue names the article and not
      // the motifs.
      if (motifSteps.empty()) {
        if (p_.objects[owner].visible && !visible.empty()) report(p_.objects[owner], "ith.error.workflow");
        continue;
      }
      // A step that already lists a member keeps the whole group, and the first such member in
      // project order decides. With motif steps 2 and 5 and a member listed in 5, all go to 5;
      // with none listed, all go to 2.
      std::optional<std::size_t> listed;
      for (std::size_t m = 0; m < group.size() && !listed; ++m) {
        for (std::size_t s : motifSteps) {
          if (lists(steps[s], p_.objects[group[m]].id)) {
            listed = s;
            break;
          }
        }
      }
      std::set<std::size_t>& ids = assigned[owner][listed.value_or(motifSteps.front())];
      for (std::size_t m : group) {
        // Hidden members are assigned along with the visible ones, so the step lists the complete
        // group. The set orders them by project index.
        ids.insert(m);
        result.owners[p_.objects[m].id] = p_.objects[owner].id;
      }
    }
    for (std::size_t i = 0; i < result.project.objects.size(); ++i) {
      DesignObject& o = result.project.objects[i];
      if (o.mode != "ith") continue;
      const auto it = assigned.find(i);
      // An article that was assigned nothing is still rewritten, which clears ids left in its
      // motif steps.
      if (!rewriteMotifSteps(o, it == assigned.end() ? nullptr : &it->second)) continue;
      result.changed = true;
      // The records stay in step with the typed objects: the package writes
      // the frames' projects from them.
      if (o.raw.is_object()) o.raw["params"] = o.params;
      json& records = result.project.raw["objects"];
      if (records.is_array() && i < records.size() && records[i].is_object()) records[i]["params"] = o.params;
    }
    result.issues = std::move(issues_);
    return result;
  }

 private:
  const model::Project& p_;
  std::map<std::size_t, Shape> shapes_;
  std::map<std::size_t, std::optional<Shape>> motifShapes_;
  std::vector<IthIssue> issues_;
  std::set<std::pair<std::string, std::string>> given_;

  // Flattens a path on first need and keeps it for the run. Map entries do not move when others
  // are added, so a reference from here stays valid while the next shape is made.
  const Shape& shape(std::size_t i) {
    auto it = shapes_.find(i);
    if (it == shapes_.end()) it = shapes_.emplace(i, shapeOf(p_.objects[i].path)).first;
    return it->second;
  }

  // Null means the motif has no usable path. That outcome is stored too, so the path is not worked
  // out again for the next article.
  const Shape* motifShape(std::size_t i) {
    auto it = motifShapes_.find(i);
    if (it == motifShapes_.end()) {
      const auto path = motifRegionPath(p_.objects[i]);
      it = motifShapes_.emplace(i, path ? std::optional(shapeOf(*path)) : std::nullopt).first;
    }
    return it->second ? &*it->second : nullptr;
  }

  // A group is tested against several articles, so the same issue can come up again; the pair of
  // id and key lets it through once.
  void report(const DesignObject& o, const std::string& key) {
    if (given_.emplace(o.id, key).second) issues_.push_back({o.id, o.name, key});
  }

  static const json& stepsOf(const DesignObject& o) {
    static const json none = json::array();
    const json& steps = member(o.params, "steps");
    return steps.is_array() ? steps : none;
  }

  static bool lists(const json& step, const std::string& id) {
    const json& ids = member(step, "objectIds");
    return ids.is_array() && std::find(ids.begin(), ids.end(), json(id)) != ids.end();
  }

  // Each motif step lists exactly the objects assigned to it, in project
  // order; steps already listing them stay as they are. True when a step changed.
  bool rewriteMotifSteps(DesignObject& o, const std::map<std::size_t, std::set<std::size_t>>* byStep) const {
    if (!o.params.is_object() || !o.params.contains("steps") || !o.params["steps"].is_array()) return false;
    bool changed = false;
    json& steps = o.params["steps"];
    for (std::size_t s = 0; s < steps.size(); ++s) {
      if (member(steps[s], "kind") != "motif") continue;
      json ids = json::array();
      if (byStep) {
        if (const auto it = byStep->find(s); it != byStep->end()) {
          for (std::size_t m : it->second) ids.push_back(p_.objects[m].id);
        }
      }
      // A missing list equals an empty one. A step that never had a list does not gain one, and
      // the project does not count as changed.
      if (member(steps[s], "objectIds") == ids || (ids.empty() && member(steps[s], "objectIds").is_null())) continue;
      steps[s]["objectIds"] = std::move(ids);
      changed = true;
    }
    return changed;
  }
};

bool hasIthObject(const model::Project& p) {
  return std::any_of(p.objects.begin(), p.objects.end(), [](const DesignObject& o) { return o.mode == "ith"; });
}

}  // namespace

Containment containment(const Path& a, const Path& b) { return containmentOf(shapeOf(a), shapeOf(b)); }

namespace {

// The assignment depends on the object records and which generators exist;
// the compile asks for it again for every frame and every probe, so the
// last few are remembered (8 entries, 8 MiB of keys).
struct Remembered {
  // Holds the changes and not the project. Project data outside the key may differ between two
  // calls that share an entry, so it must come from the caller's project.
  std::map<std::string, std::string> owners;
  std::vector<IthIssue> issues;
  std::vector<std::pair<std::size_t, json>> params;  // the rewritten in-the-hoop params by object index
};

// Built from the raw records, while the assignment reads the typed objects, so the two must agree
// or an older result is found. Generators enter by name alone, since motifGroups just asks whether
// they exist.
std::string assignmentKey(const model::Project& p) {
  std::string key;
  for (const DesignObject& o : p.objects) key += o.raw.dump() + "\n";
  if (p.generators.is_object()) {
    for (auto it = p.generators.begin(); it != p.generators.end(); ++it) key += it.key() + "\n";
  }
  return key;
}

}  // namespace

namespace {

// The assignment of a project with in-the-hoop objects, remembered where its
// key fits the memo's weight limit (a project of heavy records is assigned
// afresh each time).
Remembered rememberedAssignment(const model::Project& project) {
  // The weight of an entry is the length of its key in bytes, against a limit of 8 << 20 =
  // 8388608.
  static compile::LruCache<Remembered> memo(8, 8 << 20);
  const std::string key = assignmentKey(project);
  if (const Remembered* hit = memo.get(key)) return *hit;
  MotifAssignment a = Assigner(project).run();
  Remembered r{std::move(a.owners), std::move(a.issues), {}};
  for (std::size_t i = 0; i < a.project.objects.size(); ++i) {
    // Keeps just the params that differ, so an empty list means that no motif step was rewritten;
    // the callers below rely on that.
    if (a.project.objects[i].mode == "ith" && a.project.objects[i].params != project.objects[i].params) {
      r.params.emplace_back(i, std::move(a.project.objects[i].params));
    }
  }
  memo.put(key, r, static_cast<double>(key.size()));
  return r;
}

// The project with the remembered params in place, its records kept in step.
model::Project withParams(const model::Project& project, const Remembered& r) {
  // The remembered indices fit this project because an equal key means the same object records in
  // the same order.
  model::Project out = project;
  json* records = out.raw.is_object() && out.raw.contains("objects") ? &out.raw["objects"] : nullptr;
  for (const auto& [i, params] : r.params) {
    DesignObject& o = out.objects[i];
    o.params = params;
    if (o.raw.is_object()) o.raw["params"] = params;
    if (records && records->is_array() && i < records->size() && (*records)[i].is_object())
      (*records)[i]["params"] = params;
  }
  return out;
}

}  // namespace

MotifAssignment assignMotifs(const model::Project& project) {
  // Returns before a key is built, so projects without articles do not pay for dumping their
  // records.
  if (!hasIthObject(project)) return {project, {}, {}, false};
  const Remembered r = rememberedAssignment(project);
  return {withParams(project, r), r.owners, r.issues, !r.params.empty()};
}

std::optional<compile::CalculationError> firstIthIssue(const MotifAssignment& assignment) {
  if (assignment.issues.empty()) return std::nullopt;
  const IthIssue& first = assignment.issues.front();
  compile::CalculationError e{first.messageKey, "", {}, first.objectId, {}};
  e.diagnostic.objectId = first.objectId;
  e.diagnostic.objectName = first.objectName;
  e.diagnostic.stage = "ith-validation";
  e.diagnostic.messageKey = first.messageKey;
  return e;
}

compile::CalcResult<std::optional<model::Project>> normalisedIthProject(const model::Project& project) {
  if (!hasIthObject(project)) return std::optional<model::Project>{};
  const Remembered r = rememberedAssignment(project);
  // Issues take precedence over rewritten steps: a project with both yields the error. The list is
  // not empty here, so firstIthIssue has a value to read.
  if (!r.issues.empty()) return *firstIthIssue({model::Project{}, {}, r.issues, false});
  if (r.params.empty()) return std::optional<model::Project>{};
  return std::optional(withParams(project, r));
}

}  // namespace engine::ith
