// Fuzzes the export file check: the first byte picks the extension the data
// is judged as, so every content test (and the backup archive reader with
// its inflate and JSON) sees arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/publication/file_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kNames[] = {"a.pdf", "a.png", "a.jpg", "a.jpeg", "a.bmp", "a.svg",
                                       "a.dxf", "a.zip", "a.mp4", "a.webm", "a.dst", "a"};
  if (size == 0) return 0;
  const std::string name = kNames[data[0] % std::size(kNames)];
  publication::ByteView rest(data + 1, size - 1);
  auto checked = publication::helper(name, rest);
  // A passing zip is exactly a backup archive.
  if (name == "a.zip" && checked.ok() != publication::font_backup(rest)) __builtin_trap();
  return 0;
}
