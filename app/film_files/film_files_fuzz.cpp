// Fuzzes what a film chunk's request headers are read with: any text either
// is refused or reads back as a number whose decimal digits it holds, and a
// recording name passes only as a safe .mp4 or .webm file name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/film_files/film_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto sequence = film_files::parse_sequence(text)) {
    const std::string digits = std::to_string(*sequence);
    std::string_view rest = text.starts_with('+') ? text.substr(1) : text;
    while (rest.size() > 1 && rest.front() == '0') rest.remove_prefix(1);
    if (rest != digits) __builtin_trap();
  }
  if (film_files::valid_name(text) && !(text.ends_with(".mp4") || text.ends_with(".webm"))) __builtin_trap();
  (void)film_files::valid_id_header(text);
  return 0;
}
