// libFuzzer target: the BX reader on arbitrary bytes, with payloads of at
// most 16 MiB.
#include "engine/fonts/bx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)engine::fonts::readBxFont({data, size}, "fuzz.bx", [](std::size_t declared) -> engine::Status {
    if (declared > (16u << 20)) return engine::makeError("format.invalid", "Font archive expanded size limit");
    return engine::Ok{};
  });
  return 0;
}
