/*
 * Keeps fonts as files named by their digest, next to a JSON index that maps names to digests. A
 * public operation checks its arguments, then passes a body to locked, which loads and validates
 * the index afresh; no copy stays in memory between calls. Changing bodies edit that loaded copy
 * and save it, so an early error return leaves the stored index as it was. A new blob is written
 * before the index that names it, and an old one is deleted only after the save, so a failure in
 * between leaves at worst an unreferenced blob.
 */
#include "app/outline_fonts/outline_font_store.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "app/platform/folders.h"
#include "app/util/atomic_file.h"
#include "app/util/base64.h"
#include "app/util/random_id.h"

namespace outline_fonts {

namespace {

namespace fs = std::filesystem;
using commands::fail;
using commands::Json;
using commands::Result;

constexpr const char* kRead = "font-storage-read";
constexpr const char* kWrite = "font-storage-write";
constexpr const char* kInvalid = "font-storage-invalid";
constexpr const char* kLimit = "font-storage-limit";
constexpr const char* kSize = "font-storage-size";

// Covers the whole load, change and save sequence; without it two overlapping writes could each
// save an index lacking the other's change.
std::mutex LOCK;

struct Entry {
  std::string sha256;
  std::uint64_t bytes = 0;
};

// A favourite needs no entry in fonts, so a name can be marked before it is saved. The last two
// members matter only until legacyMigrated is set: they hold the user's own marks and removals,
// which migrate checks before adding a favourite.
struct Index {
  std::set<std::string> favorites;
  std::map<std::string, Entry> fonts;
  bool legacyMigrated = false;
  std::map<std::string, bool> favoriteOverrides;
  std::set<std::string> removed;
};

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9, of which only
// C3 counts, giving 1.
std::size_t code_points(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The digest becomes part of a file name and is compared as text with a computed one, so only 64
// lowercase hex digits pass; uppercase is refused.
bool valid_digest(const std::string& hex) {
  return hex.size() == 64 &&
         std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Applied both after loading and before saving, so an index that save accepts also passes these
// rules when it is read back.
bool valid(const Index& index) {
  if (index.fonts.size() > kMaxFonts || index.favorites.size() > kMaxNames ||
      index.favoriteOverrides.size() > kMaxNames || index.removed.size() > kMaxNames) {
    return false;
  }
  // Counts bytes per name, not per blob: two names sharing a 20 MiB blob use 40 MiB of the limit.
  // The sum can't overflow, as at most 1024 entries of up to 32 MiB reach it.
  std::uint64_t total = 0;
  for (const auto& [name, entry] : index.fonts) {
    if (!valid_name(name) || !valid_digest(entry.sha256) || entry.bytes < kMinFontBytes ||
        entry.bytes > kMaxFontBytes) {
      return false;
    }
    total += entry.bytes;
  }
  for (const auto& [name, favorite] : index.favoriteOverrides) {
    if (!valid_name(name)) return false;
  }
  return total <= kMaxTotalBytes && std::all_of(index.favorites.begin(), index.favorites.end(), valid_name) &&
         std::all_of(index.removed.begin(), index.removed.end(), valid_name);
}

// Only computes the path; the folder is created by the first write, so reading leaves the disk
// untouched.
Result<fs::path> folder() {
  auto data = platform::folders().data();
  if (!data) return fail("font-storage-unavailable", data.error().detail);
  return *data / "outline-fonts-v1";
}

fs::path blob_path(const fs::path& dir, const std::string& sha256) { return dir / (sha256 + ".font"); }

// The names of a JSON array of strings; nullopt for anything else.
std::optional<std::set<std::string>> name_set(const Json& v) {
  if (!v.is_array()) return std::nullopt;
  std::set<std::string> out;
  for (const Json& n : v) {
    if (!n.is_string()) return std::nullopt;
    out.insert(n.get<std::string>());
  }
  return out;
}

// The index from its JSON; a missing key reads as its default, unknown keys
// are ignored.
std::optional<Index> index_of(const Json& doc) {
  // Text that failed to parse arrives here as a discarded value, which is not an object, and is
  // refused like any other wrong shape.
  if (!doc.is_object() || !doc.contains("version") || !doc["version"].is_number_unsigned() || doc["version"] != 1) {
    return std::nullopt;
  }
  Index index;
  if (doc.contains("favorites")) {
    auto names = name_set(doc["favorites"]);
    if (!names) return std::nullopt;
    index.favorites = std::move(*names);
  }
  if (doc.contains("removed")) {
    auto names = name_set(doc["removed"]);
    if (!names) return std::nullopt;
    index.removed = std::move(*names);
  }
  if (doc.contains("legacyMigrated")) {
    if (!doc["legacyMigrated"].is_boolean()) return std::nullopt;
    index.legacyMigrated = doc["legacyMigrated"].get<bool>();
  }
  if (doc.contains("fonts")) {
    if (!doc["fonts"].is_object()) return std::nullopt;
    for (const auto& [name, e] : doc["fonts"].items()) {
      if (!e.is_object() || !e.contains("sha256") || !e["sha256"].is_string() || !e.contains("bytes") ||
          !e["bytes"].is_number_unsigned()) {
        return std::nullopt;
      }
      index.fonts[name] = {e["sha256"].get<std::string>(), e["bytes"].get<std::uint64_t>()};
    }
  }
  if (doc.contains("favoriteOverrides")) {
    if (!doc["favoriteOverrides"].is_object()) return std::nullopt;
    for (const auto& [name, v] : doc["favoriteOverrides"].items()) {
      if (!v.is_boolean()) return std::nullopt;
      index.favoriteOverrides[name] = v.get<bool>();
    }
  }
  return index;
}

std::string index_text(const Index& index) {
  // The ordered JSON type keeps keys in insertion order, so the same index gives the same text
  // each time.
  nlohmann::ordered_json fonts = nlohmann::ordered_json::object(), overrides = nlohmann::ordered_json::object();
  for (const auto& [name, e] : index.fonts) fonts[name] = {{"sha256", e.sha256}, {"bytes", e.bytes}};
  for (const auto& [name, v] : index.favoriteOverrides) overrides[name] = v;
  nlohmann::ordered_json doc;
  doc["version"] = 1;
  doc["favorites"] = index.favorites;
  doc["fonts"] = std::move(fonts);
  doc["legacyMigrated"] = index.legacyMigrated;
  doc["favoriteOverrides"] = std::move(overrides);
  doc["removed"] = index.removed;
  return doc.dump();
}

Result<Index> load(const fs::path& dir) {
  const fs::path file = dir / "index-v1.json";
  std::error_code ec;
  const auto status = fs::status(file, ec);
  // A missing file means an empty store. This comes before the test of ec, because status may set
  // ec for a missing file too.
  if (status.type() == fs::file_type::not_found) return Index{};
  if (ec) return fail(kRead, ec.message());
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return fail(kRead, ec.message());
  // The size is bounded before the buffer is allocated, so an oversized file is never read into
  // memory.
  if (size > kMaxIndexBytes) return fail(kLimit);
  std::ifstream in(file, std::ios::binary);
  std::string text(size, '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  // A file that became shorter since its size was taken ends the read early and fails here.
  if (!in) return fail(kRead);
  auto index = index_of(Json::parse(text, nullptr, false));
  if (!index || !valid(*index)) return fail(kInvalid, "the index breaks its rules");
  return *index;
}

engine::Status save(const fs::path& dir, const Index& index) {
  // Checking first means a change that breaks a limit, such as a 4097th favourite, leaves the file
  // on disk as it was.
  if (!valid(index)) return fail(kInvalid);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(kWrite, ec.message());
  const std::string text = index_text(index);
  if (text.size() > kMaxIndexBytes) return fail(kLimit);
  auto written = util::atomic_bytes(dir / "index-v1.json",
                                    std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!written) return fail(kWrite, written.error().detail);
  return engine::Ok{};
}

Preferences preferences_of(const Index& index) {
  Preferences p;
  // Set and map iterate in key order, which is what makes both lists sorted.
  p.favorites.assign(index.favorites.begin(), index.favorites.end());
  for (const auto& [name, e] : index.fonts) p.saved.push_back(name);
  p.legacyMigrated = index.legacyMigrated;
  return p;
}

bool digest_in_use(const Index& index, const std::string& sha256) {
  return std::any_of(index.fonts.begin(), index.fonts.end(), [&](const auto& f) { return f.second.sha256 == sha256; });
}

// Removes the blob of `sha256` when no entry names it any more; a failure
// only leaves an unreferenced blob behind.
void drop_unused_blob(const fs::path& dir, const Index& index, const std::string& sha256) {
  // The caller must already have taken the old reference out of the index, or the blob would still
  // count as in use.
  if (digest_in_use(index, sha256)) return;
  std::error_code ignored;
  fs::remove(blob_path(dir, sha256), ignored);
}

// Needs at least 4 bytes; write_font checks the 12-byte minimum first.
bool known_signature(const std::vector<std::uint8_t>& data) {
  const std::string head(data.begin(), data.begin() + 4);
  // The explicit length is needed because the first signature starts with a zero byte, which would
  // otherwise end the literal as an empty string.
  return head == std::string("\x00\x01\x00\x00", 4) || head == "OTTO" || head == "true" || head == "wOFF";
}

// Runs `body` on the loaded index under the store's lock.
template <typename F>
auto locked(F body) -> decltype(body(std::declval<const fs::path&>(), std::declval<Index&>())) {
  auto dir = folder();
  if (!dir) return dir.error();
  // The mutex is not recursive, so a body must not call another public store function. The index
  // is local to this call, so a body must return its answer by value.
  std::lock_guard guard(LOCK);
  auto index = load(*dir);
  if (!index) return index.error();
  return body(*dir, *index);
}

}  // namespace

Json to_json(const Preferences& p) {
  return {{"favorites", p.favorites}, {"saved", p.saved}, {"legacyMigrated", p.legacyMigrated}};
}

bool valid_name(const std::string& name) {
  // For an empty name all_of is true, so it counts as blank and is refused.
  const bool blank = std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
  // 1024 characters of four bytes make exactly 4096 bytes, so in well-formed UTF-8 the character
  // limit is reached first; the byte limit bounds text with surplus continuation bytes.
  return !blank && name.size() <= 4096 && code_points(name) <= 1024 && name.find('\0') == std::string::npos;
}

Result<Preferences> preferences() {
  return locked([](const fs::path&, Index& index) -> Result<Preferences> { return preferences_of(index); });
}

Result<std::optional<std::string>> read_font(const std::string& name) {
  if (!valid_name(name)) return fail(kInvalid, "invalid name");
  return locked([&](const fs::path& dir, Index& index) -> Result<std::optional<std::string>> {
    auto it = index.fonts.find(name);
    // An unknown name is a success without a value, which callers can tell from a failed read.
    if (it == index.fonts.end()) return std::optional<std::string>();
    const fs::path blob = blob_path(dir, it->second.sha256);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(blob, ec);
    if (ec) return fail(kRead, ec.message());
    // Comparing lengths first also bounds the buffer below, since a loaded index holds no size
    // above kMaxFontBytes.
    if (size != it->second.bytes) return fail(kInvalid, "the blob's length differs from the index");
    std::ifstream in(blob, std::ios::binary);
    std::vector<std::uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (!in) return fail(kRead);
    // Catches altered content of unchanged length, which the size check lets through.
    if (util::sha256_hex(bytes) != it->second.sha256) return fail(kInvalid, "the blob's digest differs from the index");
    return std::optional<std::string>(util::base64_encode(bytes));
  });
}

Result<Preferences> write_font(const std::string& name, const std::optional<std::string>& data,
                               std::optional<bool> favorite, bool legacy) {
  std::optional<std::vector<std::uint8_t>> bytes;
  if (data) {
    // Checked before decoding, so overlong text costs no decoding work. Both this and the decoding
    // run outside the lock.
    if (data->size() > kMaxBase64Length) return fail(kSize);
    bytes = util::base64_decode(*data);
    if (!bytes) return fail(kInvalid, "the font is not base64");
  }
  if (!valid_name(name)) return fail(kInvalid, "invalid name");
  return locked([&](const fs::path& dir, Index& index) -> Result<Preferences> {
    // A skipped legacy write is a success that answers the current preferences, so a migrating
    // caller sees no error for a name already dealt with.
    if (legacy && (index.legacyMigrated || index.fonts.count(name) || index.removed.count(name))) {
      return preferences_of(index);
    }
    // Copied now because the assignment below overwrites the entry, and its digest is needed for
    // the cleanup after the save.
    const std::optional<Entry> old = index.fonts.count(name) ? std::optional(index.fonts[name]) : std::nullopt;
    bool wrote = false;
    if (bytes) {
      // The text limit alone is not exact: 44,739,244 characters without padding decode to
      // 33,554,433 bytes, one over the maximum.
      if (bytes->size() < kMinFontBytes || bytes->size() > kMaxFontBytes) return fail(kSize);
      if (!known_signature(*bytes)) return fail(kInvalid, "not a TrueType, OpenType or WOFF 1 font");
      const std::string digest = util::sha256_hex(*bytes);
      index.fonts[name] = {digest, bytes->size()};
      // Summed after the entry is replaced, so overwriting a font counts only its new size. Four
      // fonts of 32 MiB fill the 128 MiB exactly; a fifth of any size is refused, before anything
      // is written.
      std::uint64_t total = 0;
      for (const auto& [n, e] : index.fonts) total += e.bytes;
      if (index.fonts.size() > kMaxFonts || total > kMaxTotalBytes) return fail(kLimit);
      std::error_code ec;
      fs::create_directories(dir, ec);
      if (ec) return fail(kWrite, ec.message());
      if (auto done = util::atomic_bytes(blob_path(dir, digest), *bytes); !done)
        return fail(kWrite, done.error().detail);
      wrote = true;
      // Saving a font again cancels its earlier removal.
      index.removed.erase(name);
    }
    // An absent favourite leaves the mark as it is; only an explicit false clears it.
    if (favorite) {
      if (*favorite) {
        index.favorites.insert(name);
      } else {
        index.favorites.erase(name);
      }
      // Only the user's own choice is recorded, and false is kept as well as true, so that migrate
      // won't add back a mark the user cleared.
      if (!legacy && !index.legacyMigrated) index.favoriteOverrides[name] = *favorite;
    }
    if (auto saved = save(dir, index); !saved) return saved.error();
    // Rewriting identical bytes keeps the digest, and then the blob just written must stay.
    if (old && wrote && old->sha256 != index.fonts[name].sha256) drop_unused_blob(dir, index, old->sha256);
    return preferences_of(index);
  });
}

Result<Preferences> remove_font(const std::string& name) {
  if (!valid_name(name)) return fail(kInvalid, "invalid name");
  return locked([&](const fs::path& dir, Index& index) -> Result<Preferences> {
    auto it = index.fonts.find(name);
    // The entry is copied because erasing it invalidates the iterator, while the digest is still
    // needed after the save.
    const std::optional<Entry> removed = it == index.fonts.end() ? std::nullopt : std::optional(it->second);
    if (removed) index.fonts.erase(it);
    index.favorites.erase(name);
    // Recorded even for a name that isn't saved here, since the older storage may still hold it.
    // The removed entry stops a later legacy write, and the false override stops a favourite from
    // migrate.
    if (!index.legacyMigrated) {
      index.removed.insert(name);
      index.favoriteOverrides[name] = false;
    }
    if (auto saved = save(dir, index); !saved) return saved.error();
    if (removed) drop_unused_blob(dir, index, removed->sha256);
    return preferences_of(index);
  });
}

Result<Preferences> migrate(const std::vector<std::string>& favorites, bool complete) {
  if (favorites.size() > kMaxNames || !std::all_of(favorites.begin(), favorites.end(), valid_name)) {
    return fail(kInvalid, "invalid favourites");
  }
  return locked([&](const fs::path& dir, Index& index) -> Result<Preferences> {
    if (index.legacyMigrated) return preferences_of(index);
    for (const std::string& name : favorites) {
      // Either record is enough to skip the name; duplicates in the list collapse in the set.
      if (!index.favoriteOverrides.count(name) && !index.removed.count(name)) index.favorites.insert(name);
    }
    // Without complete the records stay, so favourites can arrive over several calls. Once the
    // flag is set, legacy writes and further migrations return early and the records have no more
    // use.
    if (complete) {
      index.legacyMigrated = true;
      index.favoriteOverrides.clear();
      index.removed.clear();
    }
    if (auto saved = save(dir, index); !saved) return saved.error();
    return preferences_of(index);
  });
}

}  // namespace outline_fonts
