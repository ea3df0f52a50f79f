// A Stream over bytes in memory, for tests and the frame fuzz target: reads
// come from `input`, writes go to `output`, and `consumed` tells how far a
// reader got.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "lan-transfer/wire.h"

namespace lan_transfer::testing {

class MemoryStream : public Stream {
 public:
  std::vector<std::uint8_t> input;
  std::vector<std::uint8_t> output;
  std::size_t consumed = 0;

  Status read_exact(std::span<std::uint8_t> into) override {
    if (input.size() - consumed < into.size()) {
      consumed = input.size();
      return fail(codes::connection, "end of stream");
    }
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(consumed), into.size(), into.begin());
    consumed += into.size();
    return Ok{};
  }
  Status write_all(std::span<const std::uint8_t> bytes) override {
    output.insert(output.end(), bytes.begin(), bytes.end());
    return Ok{};
  }
  Status flush() override { return Ok{}; }
};

}  // namespace lan_transfer::testing
