/*
 * Turns a JSON array of font records into one backup archive, stopping at the first failure with a
 * message on stderr and status 1. Nothing is written until all records have passed and the archive
 * exists in memory, so a bad record leaves an existing output file untouched.
 */
#include "engine/cli/font_commands.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/fonts/font_backup.h"
#include "engine/fonts/font_identity.h"

namespace engine::cli {

int runFontBackup(const char* fontsPath, const char* outPath) {
  std::ifstream in(fontsPath, std::ios::binary);
  if (!in) {
    std::cerr << "tessaline-cli: cannot read " << fontsPath << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, a syntax error gives a discarded value, which is no array, so the check
  // below also covers malformed JSON.
  const nlohmann::json records = nlohmann::json::parse(text.str(), nullptr, false);
  if (!records.is_array()) {
    std::cerr << "tessaline-cli: " << fontsPath << " is not a JSON array of fonts\n";
    return 1;
  }
  std::vector<fonts::StitchFont> list;
  for (const nlohmann::json& record : records) {
    auto font = fonts::fontFromJson(record);
    if (!font) {
      std::cerr << "tessaline-cli: a font does not check: " << font.error().detail << "\n";
      return 1;
    }
    fonts::assignIdentity(*font);
    std::cout << font->id << "  " << font->name << " " << font->sizeLabel << "\n";
    list.push_back(std::move(*font));
  }
  auto zip = fonts::writeFontBackup(list);
  if (!zip) {
    std::cerr << "tessaline-cli: " << zip.error().detail << "\n";
    return 1;
  }
  std::ofstream out(outPath, std::ios::binary);
  out.write(reinterpret_cast<const char*>(zip->data()), static_cast<std::streamsize>(zip->size()));
  if (!out) {
    std::cerr << "tessaline-cli: cannot write " << outPath << "\n";
    return 1;
  }
  return 0;
}

}  // namespace engine::cli
