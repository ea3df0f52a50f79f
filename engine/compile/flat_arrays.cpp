/*
 * Moves plans, polylines and runs between their engine form and a JSON record whose long number
 * lists sit in a FlatArrays table. Going out, a value is packed flat, its arrays are moved into
 * the table and references take their place in the record. Coming back, the record's keys are
 * checked first, then each reference is resolved against the element type expected there.
 * References are plain indices, so a record can be read only with the table it was packed into.
 */
#include "engine/compile/flat_arrays.h"

namespace engine::compile {

namespace {

Error invalid(const std::string& detail) { return makeError("arrays.invalid", detail); }

json reference(std::size_t index) { return {{"$array", index}}; }

// Null stands for both a bad reference and an array of another element type, so callers need one
// test before reading the matching vector.
const FlatArray* typed(const json& ref, const FlatArrays& arrays, FlatArray::Type type) {
  const FlatArray* a = arrays.at(ref);
  return a && a->type == type ? a : nullptr;
}

}  // namespace

json FlatArrays::push(FlatArray array) {
  // Appending leaves earlier indices as they were, so references already handed out still fit.
  arrays_.push_back(std::move(array));
  return reference(arrays_.size() - 1);
}

json FlatArrays::add(std::vector<double> values) { return push({FlatArray::Type::Float64, std::move(values), {}, {}}); }

json FlatArrays::add(std::vector<std::uint8_t> values) {
  return push({FlatArray::Type::Uint8, {}, std::move(values), {}});
}

json FlatArrays::add(std::vector<std::uint32_t> values) {
  return push({FlatArray::Type::Uint32, {}, {}, std::move(values)});
}

const FlatArray* FlatArrays::at(const json& ref) const {
  // A negative or fractional index is not an unsigned number and is refused here, before the range
  // test.
  if (!ref.is_object() || ref.size() != 1 || !ref.contains("$array") || !ref["$array"].is_number_unsigned()) {
    return nullptr;
  }
  const std::size_t i = ref["$array"].get<std::size_t>();
  // The pointer goes into the vector's storage, so a later add may leave it dangling.
  return i < arrays_.size() ? &arrays_[i] : nullptr;
}

json packedPlanJson(const plan::StitchPlan& plan, FlatArrays& arrays) {
  plan::PackedPlan p = plan::packPlan(plan);
  // Braced lists are evaluated left to right: on an empty table xy becomes array 0 and commands
  // array 1.
  return {{"xy", arrays.add(std::move(p.xy))},
          {"commands", arrays.add(std::move(p.commands))},
          {"meta", std::move(p.meta)},
          {"owners", plan::ownersJson(p.owners)}};
}

json packedPolylinesJson(const std::vector<std::vector<Point>>& lists, FlatArrays& arrays) {
  plan::PackedPolylines p = plan::packPolylines(lists);
  return {{"xy", arrays.add(std::move(p.xy))}, {"offsets", arrays.add(std::move(p.offsets))}};
}

json packedRunsJson(const Items& items, FlatArrays& arrays) {
  PackedRuns p = packRuns(items);
  return {{"runs", {{"xy", arrays.add(std::move(p.runs.xy))}, {"offsets", arrays.add(std::move(p.runs.offsets))}}},
          {"items", std::move(p.items)}};
}

Result<plan::PackedPlan> packedPlanFrom(const json& j, const FlatArrays& arrays) {
  if (!j.is_object() || !j.contains("xy") || !j.contains("commands") || !j.contains("meta")) {
    return invalid("packed plan without xy, commands and meta");
  }
  const FlatArray* xy = typed(j["xy"], arrays, FlatArray::Type::Float64);
  const FlatArray* commands = typed(j["commands"], arrays, FlatArray::Type::Uint8);
  if (!xy || !commands) return invalid("packed plan arrays missing or of the wrong type");
  plan::PackedPlan p;
  p.xy = xy->f64;
  p.commands = commands->u8;
  p.meta = j["meta"];
  if (j.contains("owners")) {
    // The owners are read against the number of commands, so p.commands must be filled first.
    auto owners = plan::ownersFromJson(j["owners"], p.commands.size());
    if (!owners) return owners.error();
    p.owners = std::move(*owners);
  }
  return p;
}

Result<plan::PackedPolylines> packedPolylinesFrom(const json& j, const FlatArrays& arrays) {
  if (!j.is_object() || !j.contains("xy") || !j.contains("offsets"))
    return invalid("packed polylines without xy and offsets");
  const FlatArray* xy = typed(j["xy"], arrays, FlatArray::Type::Float64);
  const FlatArray* offsets = typed(j["offsets"], arrays, FlatArray::Type::Uint32);
  if (!xy || !offsets) return invalid("packed polylines arrays missing or of the wrong type");
  return plan::PackedPolylines{xy->f64, offsets->u32};
}

Result<PackedRuns> packedRunsFrom(const json& j, const FlatArrays& arrays) {
  if (!j.is_object() || !j.contains("runs") || !j.contains("items"))
    return invalid("packed runs without runs and items");
  auto runs = packedPolylinesFrom(j["runs"], arrays);
  if (!runs) return runs.error();
  return PackedRuns{std::move(*runs), j["items"]};
}

}  // namespace engine::compile
