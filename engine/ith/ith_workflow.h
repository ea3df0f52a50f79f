// The workflow rules of in-the-hoop objects: which objects their motif
// steps sew, whether their steps come in an order that can be sewn, and
// whether their outlines, seams and attached parts can be built.
//
//   CalcResult<std::set<std::string>> motifs = validateIth(project);
//   if (!motifs) return motifs.error();        // the first broken rule
//   bool sewnInside = motifs->count(object.id) > 0;
#pragma once

#include <set>
#include <string>

#include "engine/ith/ith_record.h"
#include "engine/model/design.h"

namespace engine::ith {

// Checks every in-the-hoop object of the project in order and answers the
// ids its motif steps name (those objects are sewn only inside their
// workflow). Fails on the first broken rule with "ith.error." + code, the
// object's id and stage "ith-validation" unless said:
//   - references: a motif step naming a missing object ("motifsMissing"),
//     an object already named by a motif step (key
//     "compute.ithMotifAlreadyAssigned"), an in-the-hoop object or the
//     object itself; objectIds on another kind of step;
//   - hidden objects are checked no further; then the front seam offset
//     against the allowance ("frontOffset", stage "ith-front"), with
//     geometry the placement and front outlines (stages "ith-placement",
//     "ith-front");
//   - a placement and a seam step ("workflow"); an envelope has no openings
//     and a "back-overlap" layer ("envelope"); other kinds but "raw-edge"
//     have an opening ("opening"); with geometry the seam (stage
//     "ith-seam"); layers "front" and "back" ("workflow");
//   - the step order ("workflow"): see ith_workflow.cpp;
//   - prepared parts are visible in-the-hoop objects earlier in the project
//     ("references"), each with an attachment ("parts") that holds with
//     geometry (stage "ith-parts").
// Records that are not valid ITH parameters fail with "invalid ITH
// parameters".
CalcResult<std::set<std::string>> validateIth(const model::Project& project, bool withGeometry = true);

}  // namespace engine::ith
