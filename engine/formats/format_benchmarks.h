// Benchmark cases of the machine formats: writing and reading a design of
// 100,000 stitches in each format (rows in engine/bench/bench_corpus.cpp).
#pragma once

namespace engine::formats::benchmarks {

void writeDst();
void writeTap();
void writeExp();
void writePes();
void writeJef();
void writeVp3();
void writeXxx();
void readDst();
void readTap();
void readExp();
void readPes();
void readJef();

}  // namespace engine::formats::benchmarks
