// tessaline-cli: the engine's driver for tests, benchmarks and the shell.
//
//   tessaline-cli version
//   tessaline-cli parity CORPUS.jsonl   one answer line per corpus line
//   tessaline-cli convert IN OUT        machine files (machine_file_commands.h)
//   tessaline-cli info FILE
//   tessaline-cli compile PROJECT       the plan's statistics (see compile_command.h)
//   tessaline-cli font-backup FONTS.json OUT.zip   (see font_commands.h)
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "engine/cli/compile_command.h"
#include "engine/cli/font_commands.h"
#include "engine/cli/machine_file_commands.h"
#include "engine/parity/parity.h"
#include "engine/version.h"

namespace {

int usage() {
  std::cerr << "usage: tessaline-cli version\n"
               "       tessaline-cli parity CORPUS.jsonl\n"
               "       tessaline-cli convert IN OUT\n"
               "       tessaline-cli info FILE\n"
               "       tessaline-cli compile PROJECT [--tie-stitches] [--snap SNAP.json] [--plan OUT.json]\n"
               "       tessaline-cli font-backup FONTS.json OUT.zip\n";
  return 2;
}

int runParity(const char* path) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "tessaline-cli: cannot read " << path << "\n";
    return 1;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::cout << engine::parity::evaluateCase(line) << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view command = argv[1];
  if (command == "version") {
    std::cout << engine::engineVersion() << "\n";
    return 0;
  }
  if (command == "parity" && argc == 3) return runParity(argv[2]);
  if (command == "convert" && argc == 4) return engine::cli::runConvert(argv[2], argv[3]);
  if (command == "info" && argc == 3) return engine::cli::runInfo(argv[2]);
  if (command == "compile") return engine::cli::runCompile(argc, argv);
  if (command == "font-backup" && argc == 4) return engine::cli::runFontBackup(argv[2], argv[3]);
  return usage();
}
