// libFuzzer target: the font-pack import on arbitrary bytes read as a ZIP
// archive (directory, nesting, entry paths, inflate, budgets).
#include "engine/fonts/font_pack_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)engine::fonts::importFontPacks({{"fuzz.zip", engine::fonts::Bytes(data, data + size)}});
  return 0;
}
