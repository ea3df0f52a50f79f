// Parity cases of the font-pack import: the draft read from the same files
// must be the same in both builds, to the last bit of every coordinate and
// digest (inflate, bzip2, the BX reader, the machine-file readers, the
// descender rule and the identity all take part).
//
//   {"fn":"fonts.import","args":{"files":[{"name":"A.bx","hex":"4258303031..."}]}}
//   {"fn":"fonts.import","args":{"letters":{"name":"set.zip","files":[{"path":"Block/10 mm/A.dst",
//     "stitches":[[0,0,0],[1,2,0]]}]},"backup":true}}
//
// "letters" builds a ZIP of machine files with the engine's own writers;
// "backup" also writes the draft's fonts as a backup and reads that back.
#include "engine/fonts/font_backup.h"
#include "engine/fonts/font_pack_import.h"
#include "engine/formats/machine_file.h"
#include "engine/parity/cases.h"

namespace engine::parity {

namespace {

std::optional<fonts::Bytes> fromHex(const std::string& hex) {
  if (hex.size() % 2) return std::nullopt;
  fonts::Bytes out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

Result<fonts::Bytes> lettersZip(const json& letters) {
  std::vector<fonts::ZipFile> files;
  for (const json& f : letters["files"]) {
    if (!f.contains("path") || !f["path"].is_string() || !f.contains("stitches") || !f["stitches"].is_array()) {
      return makeError("parity.args", "a letter file needs path and stitches");
    }
    plan::StitchPlan plan;
    for (const json& s : f["stitches"]) {
      if (!s.is_array() || s.size() != 3 || !s[0].is_number() || !s[1].is_number() || !s[2].is_number_unsigned() ||
          s[2] > 5) {
        return makeError("parity.args", "a stitch is [x, y, code]");
      }
      plan.stitches.push_back({s[0].get<double>(), s[1].get<double>(), static_cast<plan::Command>(s[2].get<int>())});
    }
    const std::string path = f["path"].get<std::string>();
    const formats::FormatEntry* format = formats::formatByExtension(formats::extensionOf(path));
    if (!format) return makeError("parity.args", "unknown format");
    auto bytes = format->write(plan, "Parity");
    if (!bytes) return bytes.error();
    files.push_back({path, std::move(*bytes)});
  }
  return fonts::writeZip(files);
}

}  // namespace

json fontsImportCase(const json& args) {
  if (!args.is_object()) return {{"error", "parity.args"}};
  std::vector<fonts::PackItem> items;
  if (args.contains("files")) {
    for (const json& f : args["files"]) {
      if (!f.contains("name") || !f["name"].is_string() || !f.contains("hex") || !f["hex"].is_string())
        return {{"error", "parity.args"}};
      auto bytes = fromHex(f["hex"].get<std::string>());
      if (!bytes) return {{"error", "parity.args"}};
      items.push_back({f["name"].get<std::string>(), std::move(*bytes)});
    }
  }
  if (args.contains("letters")) {
    auto zip = lettersZip(args["letters"]);
    if (!zip) return {{"error", zip.error().code}, {"detail", zip.error().detail}};
    items.push_back({args["letters"].value("name", "letters.zip"), std::move(*zip)});
  }
  auto draft = fonts::importFontPacks(items);
  json out = {{"draft", answerText(draft ? Result<json>(fonts::draftToJson(*draft)) : Result<json>(draft.error()))}};
  if (draft && args.value("backup", false)) {
    auto zip = fonts::writeFontBackup(draft->fonts);
    auto again = fonts::importFontPacks({{"backup.zip", *zip}});
    out["backupBytes"] = zip->size();
    out["backup"] = answerText(again ? Result<json>(fonts::draftToJson(*again)) : Result<json>(again.error()));
  }
  return out;
}

}  // namespace engine::parity
