// The machine-file commands of tessaline-cli:
//
//   tessaline-cli convert IN OUT   IN a machine file or a packed plan (.json);
//                                  OUT's extension picks the written format;
//                                  companions (INF, BMP beside an EXP) go
//                                  beside OUT
//   tessaline-cli info FILE        format, stitch count, colours and extents;
//                                  exit status 0 only when the file reads
#pragma once

namespace engine::cli {

int runConvert(const char* inPath, const char* outPath);
int runInfo(const char* path);

}  // namespace engine::cli
