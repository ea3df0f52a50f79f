// Which motifs each in-the-hoop object sews, decided by the geometry: a motif
// group that lies wholly inside exactly one in-the-hoop outline belongs to
// it. The assignment rewrites the objects' motif steps and lists the issues
// that stop a compile (an open outline, overlapping articles, a motif across
// an article's edge, a motif inside an article without a motif step).
//
//   MotifAssignment a = assignMotifs(project);
//   if (auto first = firstIthIssue(a)) return *first;     // "ith.error.motifOutside", ...
//   compile(a.project);                                    // motif steps normalised
//
// The compile, the package and the page's editor all read this one
// assignment, so what the canvas marks is what an export refuses.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/compile/calculation_error.h"
#include "engine/model/design.h"

namespace engine::ith {

// Where path a lies against the region of path b.
enum class Containment { Outside, Partial, Inside };

// "outside" when the anchor boxes are more than 1e-6 apart; otherwise
// "inside" when every part of a (the area of its closed sub-paths, the
// pieces of its open lines between crossings with b's outline, its single
// points) lies in b or within 1e-6 of b's outline, "partial" when some do.
Containment containment(const model::Path& a, const model::Path& b);

struct IthIssue {
  std::string objectId;
  std::string objectName;
  std::string messageKey;  // "ith.error." + closed, overlap, motifOutside, motifGeometry or workflow
  friend bool operator==(const IthIssue&, const IthIssue&) = default;
};

struct MotifAssignment {
  model::Project project;                     // every motif step listing the objects assigned to it
  std::map<std::string, std::string> owners;  // motif object id -> its in-the-hoop object's id
  std::vector<IthIssue> issues;               // in the order found, each (object, key) once
  bool changed = false;                       // whether a motif step was rewritten
};

// The assignment of a project's motif groups to its in-the-hoop objects.
// A project without in-the-hoop objects comes back as it is.
MotifAssignment assignMotifs(const model::Project& project);

// The first issue as the compile's failure: message and key the issue's
// key, stage "ith-validation", the object named.
std::optional<compile::CalculationError> firstIthIssue(const MotifAssignment& assignment);

// The project with its motif steps normalised, or the first issue; nothing
// when the assignment changes nothing (no in-the-hoop object, or every motif
// step already lists its objects), so callers go on with the given project.
compile::CalcResult<std::optional<model::Project>> normalisedIthProject(const model::Project& project);

}  // namespace engine::ith
