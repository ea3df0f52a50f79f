// Sealing and opening a 50 MiB document with a 1 MiB preview: the cost of a
// large save and of opening it again. Reported as bytes per second.
#include <benchmark/benchmark.h>

#include "document-codec/container.h"
#include "document-codec/test_keyring.h"

namespace document_codec {
namespace {

constexpr std::size_t kBodyBytes = 50u << 20;
constexpr std::size_t kPreviewBytes = 1u << 20;

const Bytes& body() {
  static const Bytes bytes = [] {
    Bytes b(kBodyBytes);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    return b;
  }();
  return bytes;
}

const Bytes preview(kPreviewBytes, 0x5a);

void BM_Seal50MiB(benchmark::State& state) {
  for (auto _ : state) {
    auto sealed = seal(test_keyring(), Kind::project, body(), ByteView(preview));
    if (!sealed) state.SkipWithError(sealed.error().detail.c_str());
    benchmark::DoNotOptimize(sealed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (kBodyBytes + kPreviewBytes)));
}
BENCHMARK(BM_Seal50MiB)->Unit(benchmark::kMillisecond);

void BM_Open50MiB(benchmark::State& state) {
  const Bytes sealed = *seal(test_keyring(), Kind::project, body(), ByteView(preview));
  for (auto _ : state) {
    auto opened = open(test_keyring(), sealed);
    if (!opened) state.SkipWithError(opened.error().detail.c_str());
    benchmark::DoNotOptimize(opened);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (kBodyBytes + kPreviewBytes)));
}
BENCHMARK(BM_Open50MiB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace document_codec
