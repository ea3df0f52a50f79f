/*
 * Reads a stitch plan from a machine file or a packed JSON plan, then either writes it in another
 * format or prints its statistics. Both commands go through loadPlan, which picks the reader by
 * extension and hands a machine file its INF companion if one can be read. Errors travel up as
 * Results and end in fail, which prints the detail and gives the exit status 1. For an exp output,
 * runConvert also writes an INF and a BMP drawn by designPicture.
 */
#include "engine/cli/machine_file_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/bmp.h"
#include "engine/formats/inf.h"
#include "engine/formats/machine_file.h"
#include "engine/formats/thread_colors.h"
#include "engine/plan/plan_pack.h"

namespace engine::cli {

namespace {

namespace fs = std::filesystem;
using formats::Bytes;

constexpr int kPictureSide = 100;

std::optional<Bytes> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The INF companion beside a file: the same stem with .inf or .INF.
std::optional<Bytes> companionInf(const fs::path& path) {
  // Both spellings are tried because a case-sensitive file system treats them as different files;
  // the lower-case one wins if both exist.
  for (const char* ext : {".inf", ".INF"}) {
    fs::path candidate = path;
    candidate.replace_extension(ext);
    if (fs::exists(candidate)) return readBytes(candidate);
  }
  return std::nullopt;
}

// A packed plan file: {"xy": [...], "commands": [...], "meta": {...}}.
Result<plan::StitchPlan> packedPlanFile(const Bytes& bytes) {
  using json = nlohmann::json;
  const json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("xy") || !doc.contains("commands") ||
      !doc.contains("meta") || !doc["xy"].is_array() || !doc["commands"].is_array()) {
    return makeError("plan.invalid", "a packed plan file holds {xy, commands, meta}");
  }
  plan::PackedPlan packed;
  for (const json& v : doc["xy"]) {
    if (!v.is_number()) return makeError("plan.invalid", "xy holds a non-number");
    packed.xy.push_back(v.get<double>());
  }
  for (const json& v : doc["commands"]) {
    // The range is tested before the cast to a byte: 256 would otherwise turn into 0 and pass as
    // another command. Negative and fractional numbers already fail is_number_unsigned.
    if (!v.is_number_unsigned() || v.get<unsigned>() > 255)
      return makeError("plan.invalid", "commands holds a non-code");
    packed.commands.push_back(static_cast<std::uint8_t>(v.get<unsigned>()));
  }
  packed.meta = doc["meta"];
  return plan::unpackPlan(packed);
}

Result<plan::StitchPlan> loadPlan(const fs::path& path) {
  const std::optional<Bytes> bytes = readBytes(path);
  if (!bytes) return makeError("format.io", "cannot read " + path.string());
  if (formats::extensionOf(path.filename().string()) == "json") return packedPlanFile(*bytes);
  // Kept in a local because the span passed below only views these bytes and needs them alive
  // during the call.
  const std::optional<Bytes> inf = companionInf(path);
  return formats::readMachineFile(path.filename().string(), *bytes,
                                  inf ? std::optional<std::span<const std::uint8_t>>(*inf) : std::nullopt);
}

// A small picture of the design for the BMP companion: the sewn stitches
// drawn as lines in their thread colours on white, fitted into the square.
Bytes designPicture(const plan::StitchPlan& plan) {
  // Four bytes a pixel, all 255, make opaque white, so plot has to set just the three colour
  // bytes.
  Bytes rgba(kPictureSide * kPictureSide * 4, 255);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool any = false;
  // Only Stitch entries count towards the bounds, so a far jump does not shrink the picture. The
  // first one sets all four limits, as starting from 0 would pull the origin into the box.
  for (const plan::Stitch& st : plan.stitches) {
    if (st.cmd != plan::Command::Stitch) continue;
    minX = any ? std::min(minX, st.x) : st.x;
    minY = any ? std::min(minY, st.y) : st.y;
    maxX = any ? std::max(maxX, st.x) : st.x;
    maxY = any ? std::max(maxY, st.y) : st.y;
    any = true;
  }
  if (!any) return rgba;
  const double margin = 2, room = kPictureSide - 2 * margin;
  // The longer side fills the room of 96 pixels: a design of 48 by 24 gets scale 2, covers 96 by
  // 48 pixels and starts at ox 2 and oy 26. The floor of 1e-9 avoids a division by zero when all
  // stitches lie on one point.
  const double scale = room / std::max({maxX - minX, maxY - minY, 1e-9});
  const double ox = margin + (room - (maxX - minX) * scale) / 2, oy = margin + (room - (maxY - minY) * scale) / 2;
  auto plot = [&](double x, double y, formats::Rgb c) {
    const int px = std::clamp(static_cast<int>(std::floor(ox + (x - minX) * scale)), 0, kPictureSide - 1);
    const int py = std::clamp(static_cast<int>(std::floor(oy + (y - minY) * scale)), 0, kPictureSide - 1);
    const std::size_t at = (static_cast<std::size_t>(py) * kPictureSide + px) * 4;
    rgba[at] = c.r;
    rgba[at + 1] = c.g;
    rgba[at + 2] = c.b;
  };
  std::size_t thread = 0;
  const plan::Stitch* previous = nullptr;
  for (const plan::Stitch& st : plan.stitches) {
    if (st.cmd == plan::Command::ColorChange) ++thread;
    if (st.cmd != plan::Command::Stitch) {
      // A Stop keeps the previous point, so the line goes on across it. Other commands break the
      // line, and the next stitch starts with a single dot.
      if (st.cmd != plan::Command::Stop) previous = nullptr;
      continue;
    }
    // The index is capped at the last entry, so surplus colour changes go on in the last thread;
    // an empty order falls back to the default Rgb.
    const formats::Rgb c =
        plan.threadOrder.empty()
            ? formats::Rgb{}
            : formats::rgbFromHex(plan.threadOrder[std::min(thread, plan.threadOrder.size() - 1)].hex, true);
    if (previous) {
      // One step more than the longer axis needs in pixels, so neighbouring samples lie less than
      // a pixel apart and the line has no gaps. A move of 10.5 pixels gives 12 steps and 13 plots,
      // both ends included.
      const double steps =
          std::ceil(std::max(std::fabs(st.x - previous->x), std::fabs(st.y - previous->y)) * scale) + 1;
      for (double k = 0; k <= steps; ++k) {
        plot(previous->x + (st.x - previous->x) * k / steps, previous->y + (st.y - previous->y) * k / steps, c);
      }
    } else {
      plot(st.x, st.y, c);
    }
    previous = &st;
  }
  return rgba;
}

int fail(const std::string& message) {
  std::cerr << "tessaline-cli: " << message << "\n";
  return 1;
}

}  // namespace

int runConvert(const char* inPath, const char* outPath) {
  const fs::path out(outPath);
  // Looked up before the input is read, so an unknown output extension fails early and touches no
  // file.
  const formats::FormatEntry* format = formats::formatByExtension(formats::extensionOf(out.filename().string()));
  if (format == nullptr) return fail("no machine format for " + out.filename().string());
  Result<plan::StitchPlan> plan = loadPlan(inPath);
  if (!plan) return fail(plan.error().detail);
  // The output is built in memory first, so a plan the format refuses leaves an existing file as
  // it was.
  Result<Bytes> bytes = format->write(*plan, out.stem().string());
  if (!bytes) return fail(bytes.error().detail);
  if (!writeBytes(out, *bytes)) return fail("cannot write " + out.string());
  // The main file is already written here, so a failure with the companions returns 1 but leaves
  // that file in place.
  if (std::string(format->extension) == "exp") {
    fs::path inf = out, bmp = out;
    inf.replace_extension(".inf");
    bmp.replace_extension(".bmp");
    Result<Bytes> picture = formats::writeBmp(designPicture(*plan), kPictureSide, kPictureSide);
    if (!picture) return fail(picture.error().detail);
    if (!writeBytes(inf, formats::writeInf(*plan)) || !writeBytes(bmp, *picture)) {
      return fail("cannot write the companions of " + out.string());
    }
  }
  return 0;
}

int runInfo(const char* path) {
  Result<plan::StitchPlan> plan = loadPlan(path);
  if (!plan) return fail(plan.error().detail);
  const plan::PlanStats& s = plan->stats;
  const std::string ext = formats::extensionOf(fs::path(path).filename().string());
  char extent[160];
  // snprintf cuts the text at the buffer size, so extreme coordinates shorten the line instead of
  // overrunning it.
  std::snprintf(extent, sizeof extent, "%.1f %.1f %.1f %.1f mm (%.1f x %.1f mm)", s.minX, s.minY, s.maxX, s.maxY,
                s.maxX - s.minX, s.maxY - s.minY);
  std::cout << "format: " << ext << "\n"
            << "stitches: " << static_cast<long>(s.stitchCount) << "\n"
            << "jumps: " << static_cast<long>(s.jumpCount) << "\n"
            << "trims: " << static_cast<long>(s.trimCount) << "\n"
            << "colours: " << plan->threadOrder.size() << "\n"
            << "extents: " << extent << "\n";
  return 0;
}

}  // namespace engine::cli
