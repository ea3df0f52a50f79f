// The in-the-hoop job kinds through the job protocol, in their transfer form.
#include "engine/ith/ith_jobs.h"

#include <gtest/gtest.h>

#include "engine/compile/job_dispatch.h"
#include "engine/ith/ith_test_objects.h"

namespace engine::ith {
namespace {

using namespace testing;
using compile::dispatchJob;
using compile::JobReply;

// Takes the fields by value, so the caller's record stays free of the added kind and snap and can
// be reused for another kind.
json payload(const std::string& kind, json fields) {
  fields["kind"] = kind;
  fields["snap"] = json::object();
  return fields;
}

// The lines of packed polylines {xy, offsets} in the reply.
std::vector<std::size_t> lineSizes(const JobReply& r, const json& packed) {
  auto p = compile::packedPolylinesFrom(packed, r.arrays);
  EXPECT_TRUE(p.ok());
  std::vector<std::size_t> sizes;
  // An unreadable reply has already failed the expectation above, which sets it apart from a valid
  // reply without lines; returning here avoids reading a missing value.
  if (!p) return sizes;
  auto lines = plan::unpackPolylines(*p);
  for (const auto& line : *lines) sizes.push_back(line.size());
  return sizes;
}

// Sends requests through dispatchJob, so the kind names, the payload reading and the array table
// are tested together with the jobs.
TEST(IthJobs, EachKindAnswersInItsTransferForm) {
  const json rect = ithRect("t", "red", {0, 0}, 100, 60);
  const json envelope = ithRect("e", "red", {0, 0}, 100, 60, "envelope");

  const JobReply seam =
      dispatchJob(payload("ith-seam", {{"path", rect["path"]}, {"params", rect["params"]}, {"sourceKey", "path:1"}}));
  ASSERT_TRUE(seam.ok) << seam.error;
  EXPECT_EQ(lineSizes(seam, seam.result).size(), 1u);  // one seam, around the opening and back

  const JobReply folds =
      dispatchJob(payload("ith-envelope", {{"path", envelope["path"]}, {"params", envelope["params"]}}));
  ASSERT_TRUE(folds.ok) << folds.error;
  // Two folds, each a straight line of two points.
  EXPECT_EQ(lineSizes(folds, folds.result), (std::vector<std::size_t>{2, 2}));
  json tooLarge = envelope["params"];
  // An overlap the geometry refuses: the job must still succeed, with no lines.
  tooLarge["envelope"]["overlapMm"] = 80;
  const JobReply none = dispatchJob(payload("ith-envelope", {{"path", envelope["path"]}, {"params", tooLarge}}));
  ASSERT_TRUE(none.ok);
  EXPECT_TRUE(lineSizes(none, none.result).empty());

  for (const char* kind : {"ith-front", "ith-cut"}) {
    SCOPED_TRACE(kind);
    const JobReply r = dispatchJob(payload(kind, {{"path", rect["path"]}, {"params", {{"allowanceMm", 5}}}}));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.result.contains("error"));
    EXPECT_EQ(lineSizes(r, r.result["rings"]).size(), 1u);
    // An allowance of 500 on a 100 by 60 article is a fault of the geometry, so it is reported
    // inside a successful reply.
    const JobReply bad = dispatchJob(payload(kind, {{"path", rect["path"]}, {"params", {{"allowanceMm", 500}}}}));
    ASSERT_TRUE(bad.ok);
    EXPECT_EQ(bad.result["error"], "invalid");
  }

  json motif = runningSquare("m", "blue", {20, 20}, 10);
  json t = rect;
  stepOf(t, "motif")["objectIds"] = {"m"};
  const JobReply package = dispatchJob(payload("ith-package", {{"project", ithProject({motif, t})}}));
  ASSERT_TRUE(package.ok) << package.error;
  ASSERT_EQ(package.result["frames"].size(), 1u);
  const json& frame = package.result["frames"][0];
  EXPECT_FALSE(frame.contains("rootId"));
  // The article comes first although the project lists the motif before it.
  EXPECT_EQ(frame["objectIds"], json({"t", "m"}));
  EXPECT_EQ(frame["pieces"].size(), 2u);
  // The coordinates sit in the reply's array table; the record holds a reference to them.
  EXPECT_TRUE(frame["plan"]["xy"].contains("$array"));

  // Zipper pouches stay refused: there is no job for them.
  EXPECT_FALSE(dispatchJob(payload("ith-zip", {{"path", rect["path"]}})).ok);
}

// With an allowance of 0 the outline is as wide as its path, so the width tells which path was
// used: 10 for the small one, 40 for the large one. The remembered list outlives each test, so a
// key must not be reused elsewhere for another path.
TEST(IthJobs, ASourceKeyStandsForItsPath) {
  const json small = rectPath({0, 0}, 10, 10), large = rectPath({0, 0}, 40, 40);
  const auto width = [](const JobReply& r) {
    // The array alternates x and y, so steps of two read the x values.
    const auto& xy = r.arrays.at(r.result["rings"]["xy"])->f64;
    double lo = 1e9, hi = -1e9;
    for (std::size_t k = 0; k < xy.size(); k += 2) {
      lo = std::min(lo, xy[k]);
      hi = std::max(hi, xy[k]);
    }
    return hi - lo;
  };
  const json params = {{"allowanceMm", 0}};
  EXPECT_NEAR(width(dispatchJob(payload("ith-cut", {{"path", small}, {"params", params}, {"sourceKey", "k-small"}}))),
              10, 1e-9);
  // The key is known: the remembered path answers, not the one sent.
  EXPECT_NEAR(width(dispatchJob(payload("ith-cut", {{"path", large}, {"params", params}, {"sourceKey", "k-small"}}))),
              10, 1e-9);
  // Without a key the path sent is used, and it does not enter the list.
  EXPECT_NEAR(width(dispatchJob(payload("ith-front", {{"path", large}, {"params", params}}))), 40, 1e-9);
  // Four newer keys push the first out.
  for (const char* k : {"k1", "k2", "k3", "k4"})
    dispatchJob(payload("ith-cut", {{"path", large}, {"params", params}, {"sourceKey", k}}));
  // If the list was k-small, k1, k2, k3, then k4 removed k-small. The key is unknown again, so the
  // large path sent now is parsed and stored under it.
  EXPECT_NEAR(width(dispatchJob(payload("ith-cut", {{"path", large}, {"params", params}, {"sourceKey", "k-small"}}))),
              40, 1e-9);

  // With neither a path nor a key there is nothing to look up, and the request itself fails.
  const JobReply noPath = dispatchJob(payload("ith-seam", {{"params", ithRect("t", "red", {0, 0}, 10, 10)["params"]}}));
  EXPECT_FALSE(noPath.ok);
  EXPECT_EQ(noPath.diagnostic["stage"], "validation");
}

}  // namespace
}  // namespace engine::ith
