/*
 * Turns the MemAvailable line of /proc/meminfo into whole MiB. available_memory_mib reads the file
 * into a bounded buffer and hands the text to mem_available_mib, which parses without touching the
 * system, so tests can feed it literal text.
 */
#include "app/platform/available_memory.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace platform {

namespace {

// /proc/meminfo is a few kB; a longer text is not the kernel's.
constexpr std::size_t kMaxMeminfoBytes = 64 * 1024;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::uint64_t> mem_available_mib(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  while (!meminfo.empty()) {
    const std::size_t end = meminfo.find('\n');
    std::string_view line = meminfo.substr(0, end);
    meminfo = end == std::string_view::npos ? std::string_view{} : meminfo.substr(end + 1);
    if (!line.starts_with(kKey)) continue;
    line = trimmed(line.substr(kKey.size()));
    std::uint64_t kib = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), kib);
    // from_chars takes no minus sign for an unsigned type and reports a value past 64 bits as an
    // error, so both end here.
    if (error != std::errc{} || rest == line.data()) return std::nullopt;
    if (trimmed(std::string_view(rest, line.data() + line.size() - rest)) != "kB") return std::nullopt;
    // 1023 kB gives 0, which is an answer and not the same as nullopt.
    return kib / 1024;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> available_memory_mib() {
  std::ifstream file("/proc/meminfo", std::ios::binary);
  if (!file) return std::nullopt;
  std::string text;
  text.resize(kMaxMeminfoBytes);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  // A full buffer may hold a text cut off in mid-number, so it is refused.
  if (text.size() == kMaxMeminfoBytes) return std::nullopt;
  return mem_available_mib(text);
}

}  // namespace platform
