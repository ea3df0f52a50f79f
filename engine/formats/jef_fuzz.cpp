// libFuzzer target: the JEF reader on arbitrary bytes.
#include "engine/formats/reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::formats::fuzzMachineFile("jef", data, size);
  return 0;
}
