// Flat number arrays beside a JSON record: how job replies and seeds cross
// the binding. The record holds {"$array": i} where array i of the table
// belongs; the binding hands the arrays over as typed arrays (whose buffers
// the worker then transfers), and the page puts them back in place.
//
//   FlatArrays arrays;
//   json packed = packedPlanJson(plan, arrays);   // {"xy": {"$array": 0}, ...}
//   // binding: {json: packed.dump(), arrays: [Float64Array, Uint8Array]}
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/compile/plan_item.h"
#include "engine/plan/plan_pack.h"
#include "engine/result.h"

namespace engine::compile {

struct FlatArray {
  enum class Type { Float64, Uint8, Uint32 };
  Type type = Type::Float64;
  std::vector<double> f64;
  std::vector<std::uint8_t> u8;
  std::vector<std::uint32_t> u32;
};

class FlatArrays {
 public:
  // Adds an array and answers its reference {"$array": index}.
  json add(std::vector<double> values);
  json add(std::vector<std::uint8_t> values);
  json add(std::vector<std::uint32_t> values);
  // The array a reference names, or nullptr for anything else.
  const FlatArray* at(const json& ref) const;

  std::vector<FlatArray>& all() { return arrays_; }
  const std::vector<FlatArray>& all() const { return arrays_; }

 private:
  std::vector<FlatArray> arrays_;
  json push(FlatArray array);
};

// {xy, commands, meta, owners} with the two arrays in the table.
json packedPlanJson(const plan::StitchPlan& plan, FlatArrays& arrays);
// {xy, offsets} with the two arrays in the table.
json packedPolylinesJson(const std::vector<std::vector<Point>>& lists, FlatArrays& arrays);
// {runs: packed polylines, items}.
json packedRunsJson(const Items& items, FlatArrays& arrays);

// The inverses; each fails with "arrays.invalid" on a reference to nothing
// or to an array of the wrong type.
Result<plan::PackedPlan> packedPlanFrom(const json& j, const FlatArrays& arrays);
Result<plan::PackedPolylines> packedPolylinesFrom(const json& j, const FlatArrays& arrays);
Result<PackedRuns> packedRunsFrom(const json& j, const FlatArrays& arrays);

}  // namespace engine::compile
