/*
 * Reads the input files one after another into a single draft, with one Budget shared by them all.
 * For each file PackReader flattens the archive and those nested in it into a list of items, then
 * takes that list either as a library backup or as BX fonts and single letters. Breaches and
 * broken backups travel up as errors and end the import, whereas unreadable files add a path to
 * the warnings. Fonts get their identity before they leave the reader, because importFontPacks
 * drops repeats by id.
 */
#include "engine/fonts/font_pack_import.h"

#include <algorithm>
#include <set>

#include "engine/fonts/bx_reader.h"
#include "engine/fonts/font_identity.h"
#include "engine/fonts/font_names.h"
#include "engine/fonts/zip_archive.h"

namespace engine::fonts {

namespace {

using json = nlohmann::json;

constexpr std::string_view kExpandedLimit = "Font archive expanded size limit";
constexpr std::array<std::string_view, 5> kMachineExtensions = {".pes", ".dst", ".exp", ".jef", ".tap"};

Error stop(std::string_view message) { return makeError(kImportError, std::string(message)); }

bool isMachineFile(std::string_view name) {
  return std::any_of(kMachineExtensions.begin(), kMachineExtensions.end(),
                     [&](std::string_view ext) { return endsWithIgnoreCase(name, ext); });
}

// Compares the last segment exactly, case included, so a backup is recognised in a folder or a
// nested archive too.
bool isBackupEntry(std::string_view name) { return lastPathSegment(name) == kBackupEntryName; }

// Entries of other kinds are neither inflated nor warned about. The .inf files are passed on with
// the rest of the items to letterFonts.
bool kept(std::string_view name) {
  for (std::string_view ext : {".zip", ".bx", ".inf"}) {
    if (endsWithIgnoreCase(name, ext)) return true;
  }
  return isMachineFile(name) || isBackupEntry(name);
}

// Empty segments are kept: "a//b" gives "a", "" and "b". The loop runs one step past the end to
// push the last segment, and the views point into `path`.
std::vector<std::string_view> segmentsOf(std::string_view path, std::string_view separators) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || separators.find(path[i]) != std::string_view::npos) {
      segments.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return segments;
}

// A path that could reach outside the folder it is unpacked into.
bool unsafePath(const ZipEntry& entry) {
  const std::string_view name = entry.name;
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
    return true;
  }
  // Both spellings of the name are split at either slash, and ".." must be a whole segment:
  // "fonts\..\evil.bx" is refused, "a..b" is not.
  for (std::string_view path : {std::string_view(entry.name), std::string_view(entry.rawName)}) {
    for (std::string_view segment : segmentsOf(path, "/\\")) {
      if (segment == "..") return true;
    }
  }
  return false;
}

bool hidden(std::string_view name) {
  // A match on a folder hides what lies below it, not just the file itself.
  for (std::string_view segment : segmentsOf(name, "/")) {
    if (segment.starts_with(".") || segment == "__MACOSX") return true;
  }
  return false;
}

// What one import may still take, shared by every file, entry and payload.
struct Budget {
  std::size_t entries = 0;
  std::uint64_t expanded = 0;

  Status countEntry() {
    // Counts first and compares afterwards, so the 10,000th entry passes and the 10,001st stops
    // the import.
    if (++entries > kMaxImportEntries) return stop("Font archive entry limit");
    return Ok{};
  }
  Status expand(std::uint64_t bytes) {
    // expanded never exceeds the limit, so the subtraction cannot wrap, whereas expanded + bytes
    // could overflow for a huge declared size.
    if (bytes > kMaxImportExpandedBytes - expanded) return stop(kExpandedLimit);
    expanded += bytes;
    return Ok{};
  }
};

// Keeps references to the budget and the progress callback, so both must outlive the reader. One
// reader serves the files in turn; what it carries from one to the next is the spent budget.
class PackReader {
 public:
  PackReader(Budget& budget, const ImportProgress& progress) : budget_(budget), progress_(progress) {}

  // The fonts of one input file, with identity, or the failure that stops
  // the import; unreadable parts go to `warnings`.
  Result<std::vector<StitchFont>> read(const PackItem& file, std::vector<std::string>& warnings) {
    file_ = file.name;
    std::vector<PackItem> items;
    if (endsWithIgnoreCase(file.name, ".bx")) {
      if (auto s = budget_.countEntry(); !s) return s.error();
      items.push_back(file);
    } else if (auto s = readArchive(file.bytes, "", 1, items, warnings, file.name); !s) {
      return s.error();
    }

    // A backup has to be the sole source of fonts in its file: a second backup, a BX file or a
    // machine file beside it stops the import. An .inf file does not count as mixing.
    const auto backups =
        std::count_if(items.begin(), items.end(), [](const PackItem& i) { return isBackupEntry(i.name); });
    if (backups > 0) {
      const bool mixed = backups > 1 || std::any_of(items.begin(), items.end(), [](const PackItem& i) {
                           return endsWithIgnoreCase(i.name, ".bx") || isMachineFile(i.name);
                         });
      if (mixed) return stop("Mixed font backup archive");
      return backupFonts(
          *std::find_if(items.begin(), items.end(), [](const PackItem& i) { return isBackupEntry(i.name); }));
    }

    std::vector<StitchFont> fonts;
    for (const PackItem& item : items) {
      if (!endsWithIgnoreCase(item.name, ".bx")) continue;
      // An unreadable font is only a warning, but a spent budget must end the import. The callback
      // keeps its error here so that the two can be told apart after the call.
      std::optional<Error> limit;
      auto font = readBxFont(item.bytes, item.name, [&](std::size_t declared) -> Status {
        auto s = budget_.expand(declared);
        if (!s) limit = s.error();
        return s;
      });
      if (limit) return *limit;
      if (font) {
        fonts.push_back(std::move(*font));
      } else {
        warnings.push_back(item.name);
      }
    }
    std::vector<StitchFont> letters = mergeIntoBxFonts(fonts, letterFonts(items, file.name, warnings));
    for (StitchFont& f : letters) fonts.push_back(std::move(f));
    // Comes after the merge because the digest covers the glyphs; a glyph changed later would
    // leave a stale id.
    for (StitchFont& f : fonts) assignIdentity(f);
    return fonts;
  }

 private:
  Status readArchive(ByteSpan bytes, const std::string& prefix, int depth, std::vector<PackItem>& out,
                     std::vector<std::string>& warnings, const std::string& archiveName) {
    // The outer archive is depth 1, so an archive inside three others arrives as depth 4 and stops
    // the import.
    if (depth > kMaxArchiveDepth) return stop("Font archive nesting limit");
    auto entries = readZipDirectory(bytes);
    if (!entries) {
      warnings.push_back(archiveName);
      return Ok{};
    }
    for (const ZipEntry& entry : *entries) {
      // Counting and the path check come before the filter, so folders and ignored files use up
      // entries too, and "../notes.txt" stops the import although it would never be read.
      if (auto s = budget_.countEntry(); !s) return s;
      if (unsafePath(entry)) return stop("Unsafe font archive path");
      if (entry.directory || hidden(entry.name) || !kept(entry.name)) continue;
      const std::string path = prefix + entry.name;
      if (progress_) progress_(file_ + ": " + path);
      // Refuses by the declared size before anything is inflated, without spending budget. The
      // bytes are charged below, chunk by chunk, as they really arrive.
      if (entry.size > kMaxImportExpandedBytes - budget_.expanded) return stop(kExpandedLimit);

      Bytes data;
      // Deflate expands at most about 1032 times: a forged size reserves no more.
      data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, entry.packedSize * 1032 + 1024)));
      // Set only by a budget failure, which has to be told apart from a damaged entry once
      // streaming has ended.
      std::optional<Error> stopped;
      Status streamed = streamZipEntry(bytes, entry, [&](ByteSpan chunk) -> Status {
        if (auto s = budget_.expand(chunk.size()); !s) {
          stopped = s.error();
          return s;
        }
        data.insert(data.end(), chunk.begin(), chunk.end());
        return Ok{};
      });
      if (stopped) return *stopped;
      if (!streamed) {
        // A wrong checksum or size ends the import; other read failures cost just this entry.
        // Bytes already charged for it are not given back.
        const std::string& why = streamed.error().detail;
        if (why == kArchiveChecksum || why == kArchiveSizeMismatch) return stop(why);
        warnings.push_back(path);
        continue;
      }
      if (endsWithIgnoreCase(entry.name, ".zip")) {
        // The entry's path becomes the prefix, so "inner.zip" yields names like "inner.zip/A.bx".
        // The nested archive's own bytes were charged above, and its contents are charged again as
        // they inflate.
        if (auto s = readArchive(data, path + "/", depth + 1, out, warnings, path); !s) return s;
      } else {
        out.push_back({path, std::move(data)});
      }
    }
    return Ok{};
  }

  Result<std::vector<StitchFont>> backupFonts(const PackItem& item) {
    // With exceptions off, malformed text parses to a discarded value that is not an object, so it
    // ends in the same stop as a foreign document. Each contains() must precede its lookup, since
    // operator[] on a const object requires the key to exist.
    const json doc = json::parse(item.bytes.begin(), item.bytes.end(), nullptr, false);
    const bool supported = doc.is_object() && doc.contains("kind") && doc["kind"] == kBackupKind &&
                           doc.contains("version") && doc["version"].is_number() && doc["version"] == 1 &&
                           doc.contains("fonts") && doc["fonts"].is_array() && doc["fonts"].size() <= kMaxLibraryFonts;
    if (!supported) return stop("Unsupported font backup");
    std::vector<StitchFont> fonts;
    for (const json& record : doc["fonts"]) {
      auto font = fontFromJson(record);
      if (!font) return stop(font.error().detail);
      // assignIdentity overwrites both fields, so the stored values are copied first and compared
      // with the recomputed ones. A renamed font still passes; one with an altered stitch does
      // not.
      const std::string storedId = font->id, storedVersion = font->contentVersion;
      assignIdentity(*font);
      if (font->id != storedId || font->contentVersion != storedVersion) return stop("Font backup identity mismatch");
      fonts.push_back(std::move(*font));
    }
    return fonts;
  }

  Budget& budget_;
  const ImportProgress& progress_;
  std::string file_;
};

}  // namespace

Result<ImportDraft> importFontPacks(const std::vector<PackItem>& files, const ImportProgress& progress) {
  std::uint64_t total = 0;
  for (const PackItem& f : files) total += f.bytes.size();
  if (total > kMaxImportInputBytes) return stop("Font import input size limit");
  Budget budget;
  if (files.size() > kMaxImportEntries) return stop("Font archive entry limit");
  // The input files themselves use up entries, so one archive leaves room for 9,999 more.
  budget.entries = files.size();

  ImportDraft draft;
  std::set<std::string> ids;
  PackReader reader(budget, progress);
  for (const PackItem& file : files) {
    if (progress) progress(file.name);
    auto fonts = reader.read(file, draft.warnings);
    if (!fonts) return fonts.error();
    for (StitchFont& font : *fonts) {
      // The first font with an id wins, along with its name and favourite mark. Repeats are
      // dropped without a warning and do not count towards the library limit.
      if (!ids.insert(font.id).second) continue;
      if (draft.fonts.size() >= kMaxLibraryFonts) return stop("Font library count limit");
      for (const auto& [key, glyph] : font.glyphs) {
        // The font is pushed after this loop, so the current size is the index it is about to
        // take.
        if (!isOneCharacter(key)) draft.unresolved.push_back({key.substr(1), draft.fonts.size(), key});
      }
      draft.fonts.push_back(std::move(font));
    }
  }
  // The error replaces the draft, so warnings collected so far are lost with it.
  if (draft.fonts.empty()) return stop("No readable stitch fonts");
  return draft;
}

json draftToJson(const ImportDraft& draft) {
  json fonts = json::array();
  for (const StitchFont& f : draft.fonts) fonts.push_back(fontToJson(f));
  json unresolved = json::array();
  for (const UnresolvedGlyph& u : draft.unresolved) {
    // fontIndex is a position in the "fonts" array above, so both must keep the draft's order.
    unresolved.push_back({{"file", u.file}, {"fontIndex", u.fontIndex}, {"glyphKey", u.glyphKey}});
  }
  return {{"fonts", std::move(fonts)}, {"warnings", draft.warnings}, {"unresolved", std::move(unresolved)}};
}

}  // namespace engine::fonts
