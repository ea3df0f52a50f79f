/*
 * Checks the format table and readMachineFile from the outside, through files the writers make and
 * bytes spoiled on purpose. One generated design is written and read back in each format that has
 * a reader, then compared by its sewn positions and commands. The bad-input table pairs a file
 * name with bytes and either the exact error text or a size bound for the plan. The generators are
 * seeded with constants, so a failing case repeats on the next run.
 */
#include "engine/formats/machine_file.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/formats/format_test_util.h"
#include "engine/geometry/region.h"

namespace engine::formats {
namespace {

using testing::planOf;

TEST(MachineFile, FormatComesFromTheLastExtensionInAnyCase) {
  EXPECT_EQ(machineFormatOf("design.DST"), "dst");
  EXPECT_EQ(machineFormatOf("a.b.Pes"), "pes");
  EXPECT_EQ(machineFormatOf("design.vp3"), std::nullopt);
  EXPECT_EQ(machineFormatOf("design"), std::nullopt);
  // VP3 has a row and a writer but a null reader, so reading it must fail as unsupported just like
  // an unknown extension.
  const Result<plan::StitchPlan> vp3 = readMachineFile("design.vp3", Bytes(10, 0));
  ASSERT_FALSE(vp3);
  EXPECT_EQ(vp3.error().detail, "Unsupported stitch file: design.vp3");
  ASSERT_EQ(machineFormats().size(), 7u);
  EXPECT_EQ(formatByExtension("XXX")->limits.maxStitch, 123);
}

// A design with every command: long stitches and jumps that must be split,
// trims before jumps and before stitches, colour changes and a stop.
plan::StitchPlan mixedDesign() {
  plan::StitchPlan p;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    // Unsigned arithmetic wraps, so the sequence is well defined. Dropping the low 8 bits leaves
    // 24, and dividing by 2^24 gives a value from 0 up to but not including 1.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  double x = 0, y = 0;
  for (int block = 0; block < 3; ++block) {
    p.threadOrder.push_back({"t" + std::to_string(block), block == 1 ? "#10a040" : "#c02030", "", std::nullopt});
    for (int i = 0; i < 300; ++i) {
      // Each step is at most 12 mm per axis, so some stitches exceed the 9 mm sewing limit and
      // must be split. The clamp keeps the walk within 90 mm of the origin.
      x = std::clamp(x + (next() - 0.5) * 24, -90.0, 90.0);
      y = std::clamp(y + (next() - 0.5) * 24, -90.0, 90.0);
      p.stitches.push_back({x, y, Command::Stitch});
      // True for i = 50, 147 and 244, so each block gets three trims that are followed by a jump
      // across the y axis.
      if (i % 97 == 50) {
        p.stitches.push_back({x, y, Command::Trim});
        x = -x * 0.5;
        p.stitches.push_back({x, y, Command::Jump});
      }
      // No jump follows here, so the next entry after this trim is a stitch.
      if (i == 120) p.stitches.push_back({x, y, Command::Trim});
    }
    // Block 0 ends with a stop and then a colour change. Together with the change after block 1
    // that makes three breaks, and so four colour blocks once the stop reads back as a change.
    if (block == 0) p.stitches.push_back({x, y, Command::Stop});
    if (block < 2) p.stitches.push_back({x, y, Command::ColorChange});
  }
  p.stitches.push_back({x, y, Command::End});
  return p;
}

// The plan as a machine sees it after a round trip: jumps dropped (their
// pieces differ by format), stops become colour changes, sewn positions in
// 0.1 mm, shifted by (dx, dy).
std::vector<plan::Stitch> sewnView(const plan::StitchPlan& p, double dx = 0, double dy = 0) {
  std::vector<plan::Stitch> out;
  for (const plan::Stitch& s : p.stitches) {
    if (s.cmd == Command::Jump) continue;
    const Command cmd = s.cmd == Command::Stop ? Command::ColorChange : s.cmd;
    const bool placed = cmd == Command::Stitch;
    // Entries other than stitches get position 0, so they are compared by command and order alone.
    // The rounding is the same as in toMachineUnits, which lets the comparison be exact.
    out.push_back({placed ? std::floor(s.x * 10 + 0.5) + dx : 0, placed ? std::floor(s.y * 10 + 0.5) + dy : 0, cmd});
  }
  return out;
}

TEST(MachineFile, RoundTripsKeepPositionsAndCommandsInEveryReadableFormat) {
  const plan::StitchPlan design = mixedDesign();
  double minX = 1e9, minY = 1e9;
  for (const plan::Stitch& s : design.stitches) {
    if (s.cmd != Command::Stitch) continue;
    minX = std::min(minX, std::floor(s.x * 10 + 0.5));
    minY = std::min(minY, std::floor(s.y * 10 + 0.5));
  }
  // Walking the table means a new format with a reader is covered without touching this test.
  for (const FormatEntry& f : machineFormats()) {
    if (f.read == nullptr) continue;
    SCOPED_TRACE(f.extension);
    const Result<Bytes> bytes = f.write(design, "Mixed");
    ASSERT_TRUE(bytes);
    const Result<plan::StitchPlan> back = readMachineFile(std::string("mixed.") + f.extension, *bytes);
    ASSERT_TRUE(back);
    const bool shifted = std::string(f.extension) == "pes";  // PES starts at the extent's corner
    // Subtracting the smallest sewn coordinate moves the expected positions into the frame of the
    // PES file; a stitch at minX is expected at 0.
    const auto expected = sewnView(design, shifted ? -minX : 0, shifted ? -minY : 0);
    const auto actual = sewnView(*back);
    // Stops the test on a mismatch, since the loop below indexes both lists by the same count.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(actual[i].cmd, expected[i].cmd) << i;
      ASSERT_EQ(actual[i].x, expected[i].x) << i;
      ASSERT_EQ(actual[i].y, expected[i].y) << i;
    }
    EXPECT_EQ(back->threadOrder.size(), 4u);  // three threads and the stop's block
    for (std::size_t i = 1; i < back->stitches.size(); ++i) {
      const double step =
          std::hypot(back->stitches[i].x - back->stitches[i - 1].x, back->stitches[i].y - back->stitches[i - 1].y);
      // Only a stitch directly after a stitch is sewn length. The jumps that splitMoves puts
      // before the end of a long stitch are left out, and the small tolerance covers
      // floating-point error in the distance.
      if (back->stitches[i].cmd == Command::Stitch && back->stitches[i - 1].cmd == Command::Stitch) {
        ASSERT_LE(step, 9.0 + 1e-9) << i;
      }
    }
  }
}

// Deterministic noise for the bad-input table.
Bytes noise(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  for (auto& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return out;
}

TEST(MachineFile, BadInputGivesAClearErrorOrABoundedPlan) {
  const Result<Bytes> pes = formatByExtension("pes")->write(mixedDesign(), "x");
  const Bytes jef = *formatByExtension("jef")->write(mixedDesign(), "x");
  ASSERT_TRUE(pes);
  // Joins bytes 8 to 10, lowest first, into the PEC offset, which is used below to cut the file
  // inside its stitch data.
  const std::size_t pecAt = (*pes)[8] | ((*pes)[9] << 8) | ((*pes)[10] << 16);
  Bytes pecOutside = *pes;
  pecOutside[10] = 0x7F;  // PEC offset far past the end
  Bytes jefClamped = jef;
  for (int i = 24; i < 28; ++i) jefClamped[i] = 0xFF;  // 4 billion colours, read as 256
  // With the count read as 256, four-byte indexes starting at byte 116 would need 1140 bytes, so
  // 400 can't hold the table. The uncut copy is long enough and must read.
  const Bytes jefCount(jefClamped.begin(), jefClamped.begin() + 400);
  Bytes jefOffset = jef;
  // Byte 3 is the highest byte of the little-endian stitch offset, so the offset grows to at least
  // 0x40000000, far beyond the file.
  jefOffset[3] = 0x40;
  // Issue 40: moves that end at the engine range's edge read; one 0.1 mm
  // further is refused, as every point beyond the range is.
  const auto reaching = [](double x) {
    // The writer splits the long jump into many short records, so reading must add them all up
    // before the range can be judged.
    return *formatByExtension("exp")->write(
        planOf({{0, 0, Command::Stitch}, {x, 0, Command::Jump}, {x, 0, Command::Stitch}, {x, 0, Command::End}}), "x");
  };
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;  // null: reads, within bounds
  };
  // The extension in each name selects the reader, which is why the same noise generator can serve
  // five formats with different outcomes.
  const Case cases[] = {
      {"empty.dst", {}, "Empty stitch file: empty.dst"},
      {"empty.pes", {}, "Empty stitch file: empty.pes"},
      {"short.dst", Bytes(300, 0x20), "DST: file shorter than the 512-byte header"},
      {"short.jef", Bytes(jef.begin(), jef.begin() + 100), "JEF: file shorter than its 116-byte header"},
      {"count.jef", jefCount, "JEF: the colour table runs past the end of the file"},
      {"offset.jef", jefOffset, "JEF: the stitch data offset lies outside the file"},
      {"noise.jef", noise(4000, 7), "JEF: the stitch data offset lies outside the file"},
      {"noise.pes", noise(4000, 7), "PES: the file does not start with a PES signature"},
      {"outside.pes", pecOutside, "PES: the PEC section lies outside the file"},
      {"cut.pes", Bytes(pes->begin(), pes->begin() + 300), "PES: the PEC section lies outside the file"},
      {"cutstream.pes", Bytes(pes->begin(), pes->begin() + pecAt + 528 + 101), nullptr},
      {"noise.dst", noise(4000, 9), nullptr},
      {"noise.tap", noise(4001, 11), nullptr},
      {"noise.exp", noise(4003, 13), nullptr},
      {"cut.jef", Bytes(jef.begin(), jef.begin() + 301), nullptr},
      {"clamped.jef", jefClamped, nullptr},
      {"edge.exp", reaching(geometry::kEngineRangeMm), nullptr},
      {"beyond.exp", reaching(geometry::kEngineRangeMm + 0.1), "beyond.exp: its moves reach beyond +-1048575 mm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The companion is noise as well. It is looked at only for DST, EXP and TAP, and there it must
    // never turn a readable stitch file into an error.
    const Result<plan::StitchPlan> plan = readMachineFile(c.name, c.bytes, noise(64, 3));
    if (c.error) {
      ASSERT_FALSE(plan);
      EXPECT_EQ(plan.error().detail, c.error);
    } else {
      ASSERT_TRUE(plan) << plan.error().detail;
      // A plan can't outgrow its input: at most one entry per byte, plus the end entry that
      // recordsToPlan adds. The thread bound likewise leaves one for the first colour block.
      EXPECT_LE(plan->stitches.size(), c.bytes.size() + 1);
      EXPECT_LE(plan->threadOrder.size(), c.bytes.size() + 1);
    }
  }
}

}  // namespace
}  // namespace engine::formats
