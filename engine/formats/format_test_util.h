// Helpers for the format tests: plans from short literals, bytes as hex.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/formats/byte_io.h"
#include "engine/plan/stitch_plan.h"

namespace engine::formats::testing {

using plan::Command;

inline plan::StitchPlan planOf(std::initializer_list<plan::Stitch> stitches,
                               std::vector<plan::Thread> threads = {{"t0", "#000000", "Black", std::nullopt}}) {
  plan::StitchPlan p;
  p.stitches = stitches;
  p.threadOrder = std::move(threads);
  return p;
}

// A stitch, a jump of 13 mm (split in two), a trim, a colour change, a
// stitch back and a stop, then the end.
inline plan::StitchPlan everyCommand(std::vector<plan::Thread> threads) {
  return planOf({{1, 2, Command::Stitch},
                 {14, 2, Command::Jump},
                 {14, 2, Command::Trim},
                 {14, 2, Command::ColorChange},
                 {13, 1, Command::Stitch},
                 {13, 1, Command::Stop},
                 {13, 1, Command::End}},
                std::move(threads));
}

inline std::string hex(const Bytes& b, std::size_t from = 0, std::size_t count = std::string::npos) {
  std::string out;
  char two[4];
  for (std::size_t i = from; i < b.size() && i - from < count; ++i) {
    std::snprintf(two, sizeof two, "%02x", b[i]);
    if (!out.empty()) out += ' ';
    out += two;
  }
  return out;
}

inline Bytes bytesOf(const std::string& hexText) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hexText.size();) {
    if (hexText[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoi(hexText.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

// The commands of a plan in order, one letter each (s j t c p e).
inline std::string commandLetters(const plan::StitchPlan& p) {
  std::string out;
  for (const plan::Stitch& s : p.stitches) out += "sjtcpe"[static_cast<int>(s.cmd)];
  return out;
}

}  // namespace engine::formats::testing
