// The check of a palette entry (a thread colour): its id, name, hex colour,
// lock flag and the optional thread identity and catalogue reference.
//
//   Result<json> entry = validateThreadColor(stored, "blk-0");
//   // {"id":"blk-0","name":"Rot","hex":"#c00"} for {"name":"Rot","hex":"#c00"}
#pragma once

#include <nlohmann/json.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace engine::model {

// The entry holding only id, name, hex, locked (only when true), thread and
// catalogRef, in that order. The id, or `fallbackId` when the entry has
// none, must be 1 to 256 characters without control characters; the name a
// string of at most 512 characters; hex a # and 3 or 6 hexadecimal digits
// (kept as written). A thread identity {manufacturer, series, code} and a
// catalogue reference {catalogId, entryId, revision}, which needs a thread,
// hold three such texts. Fails with code "model.invalid" and the detail
// "invalid thread colour", "invalid thread identity" or
// "invalid thread catalog reference".
template <class J>
Result<J> validateThreadColor(const J& entry, std::string_view fallbackId);

// A # followed by 3 or 6 hexadecimal digits, in either case.
bool isHexColor(std::string_view text);

// "#" and six lower-case hexadecimal digits of 0xRRGGBB.
std::string hexColor(std::uint32_t rgb);

}  // namespace engine::model
