/*
 * Takes a document from the page's JSON to a sealed file and back. document_prepare validates and
 * seals a body into the cache folder and records its digest and length in a table in memory.
 * document_publish and handoff_prepared go on only when the file still matches that record, and
 * document_discard drops both. Publishing copies the file to a path that can_write allows or that
 * the save dialog returned. document_decode goes the other way, from protected or plain input to
 * body bytes. The table, guarded by its own mutex, is the state these calls share.
 */
#include "app/protected_documents/prepared_documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

#include <spdlog/spdlog.h>

#include "app/documents_folder/documents_folder.h"
#include "app/known_paths/known_paths.h"
#include "app/protected_documents/destinations.h"
#include "app/protected_documents/json_members.h"
#include "app/util/atomic_file.h"
#include "app/util/base64.h"
#include "app/util/random_id.h"
#include "app/util/utf8.h"

namespace protected_documents {
namespace {

using Json = nlohmann::json;
namespace codes = document_codec::codes;

constexpr std::uint64_t kMaxBodyText = 536'870'897;   // bodies must stay below this
// 4 MiB are 4,194,304 bytes; Base64 writes each started group of 3 as 4 characters, so 1,398,102
// groups give 5,592,408.
constexpr std::size_t kMaxPreviewBase64 = 5'592'408;  // the Base64 length of 4 MiB
constexpr std::uint64_t kMaxDecodeBase64 = 721'420'632;

engine::Error error(const char* code, std::string detail) { return engine::Error{code, std::move(detail)}; }

// What document_prepare wrote; check_prepared holds the file on disk against it.
struct PreparedRecord {
  std::string digest;
  // The size of the sealed file, not of the JSON inside.
  std::uint64_t length = 0;
  Kind kind = Kind::project;
};

// The prepared-document table. Not saved: after a restart the prepared files
// left in the cache have no record and can only be discarded.
struct PreparedTable {
  std::mutex lock;
  // std::less<> lets find take a string_view without building a std::string first.
  std::map<std::string, PreparedRecord, std::less<>> records;
};

PreparedTable& prepared_table() {
  static PreparedTable table;
  return table;
}

// A view without a copy, valid only as long as the text it came from.
ByteView bytes_of(std::string_view text) {
  return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// One row for each kind that can be a document here. A kind without a row, such as recent, makes
// document_kind answer nullptr, and the callers refuse it.
struct KindRow {
  Kind kind;
  std::string_view current_extension;
  // Accepted for a known path when publishing; a target from the dialog gets the current
  // extension.
  std::string_view older_extension;
  // Either name may stand in the body's own "kind" member.
  std::string_view body_kinds[2];
  std::string_view content_member;  // must be present and not null
};
constexpr KindRow kDocumentKinds[] = {
    {Kind::project, "kiv", "loomquill", {"tessaline-project", "loomquill-project"}, "project"},
    {Kind::stitch, "tessal", "lqstitch", {"tessaline-stitchdoc", "loomquill-stitchdoc"}, "blocks"},
};

const KindRow* document_kind(Kind kind) {
  for (const auto& row : kDocumentKinds) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

// Checks the prepared file against its record, under the table's lock, and
// answers the record.
engine::Result<PreparedRecord> check_prepared(std::string_view document_id, const fs::path& file,
                                              const char* digest_mismatch_code) {
  PreparedTable& table = prepared_table();
  // Held until the file is hashed, so a discard running at the same time cannot erase the record
  // that the reference below points to.
  std::lock_guard lock(table.lock);
  const auto record = table.records.find(document_id);
  if (record == table.records.end()) return error(codes::invalid, "no prepared document of this id");
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return error(codes::io, "the prepared file cannot be read");
  // The length comes first because it needs no reading: a truncated file is refused without
  // hashing it.
  if (static_cast<std::uint64_t>(info.st_size) != record->second.length || !document_kind(record->second.kind)) {
    return error(codes::invalid, "the prepared file changed its length");
  }
  const auto digest = util::sha256_file_hex(file);
  if (!digest) return error(codes::io, "the prepared file cannot be read");
  if (*digest != record->second.digest) return error(digest_mismatch_code, "the prepared file changed");
  // Returned as a copy, which stays valid once the lock is released and the entry may go.
  return record->second;
}

// The container header at the start of the prepared file.
engine::Result<document_codec::Header> prepared_header(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return error(codes::io, "the prepared file cannot be opened");
  // Large enough for the longest header. A shorter file just yields fewer bytes, and the header
  // parser judges what was read.
  std::uint8_t start[document_codec::kMaxHeaderBytes];
  std::size_t used = 0;
  // read may return less than was asked for, so the loop goes on until the buffer is full or the
  // file ends.
  while (used < sizeof start) {
    const ssize_t n = ::read(fd, start + used, sizeof start - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return error(codes::io, "the prepared file cannot be read");
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return document_codec::header(ByteView(start, used));
}

// Changes A to Z alone, whatever the locale, and leaves the bytes of other UTF-8 letters as they
// are.
std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// Reseals the prepared file with the design name `new_name` inside.
engine::Status rename_prepared(const Storage& storage, const fs::path& file, const std::string& new_name) {
  auto bytes = read_file(file);
  if (!bytes) return bytes.error();
  if (!*bytes) return error(codes::io, "the prepared file is gone");
  const auto keyring = storage.keyring();
  auto opened = document_codec::open(keyring, **bytes);
  if (!opened) return opened.error();
  const std::string_view body(reinterpret_cast<const char*>(opened->body.data()), opened->body.size());
  auto renamed = rename_body(opened->kind, body, new_name);
  if (!renamed) return renamed.error();
  // The preview must be handed over again, since sealing builds a whole new container and would
  // otherwise drop it.
  auto sealed = document_codec::seal(keyring, opened->kind, bytes_of(*renamed),
                                     opened->preview ? std::optional<ByteView>(*opened->preview) : std::nullopt);
  if (!sealed) return sealed.error();
  return util::atomic_bytes(file, *sealed);
}

// The target the save dialog chose, with the document's extension. A choice
// whose extension had to change must not land on a file the user never saw
// in the dialog's overwrite question.
engine::Result<std::optional<fs::path>> ask_for_target(const PublishRequest& request, const std::string& ext,
                                                       const documents_folder::SaveDialog& save_dialog) {
  using Outcome = documents_folder::DialogChoice::Outcome;
  const auto choice = save_dialog(request.name, {"Tessaline", {ext}});
  if (choice.outcome == Outcome::cancelled) return std::optional<fs::path>{};
  if (choice.outcome == Outcome::notAPath) return error(kAccessError, "the chosen location is no file path");
  fs::path target = choice.path;
  // With the extension kiv, "rose" and "rose.txt" both become "rose.kiv"; so does "rose.v2",
  // because everything from the last dot is replaced.
  target.replace_extension(ext);
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as taken too. When the look-up
  // itself fails, the type is not not_found either and the choice is refused.
  if (target != choice.path && fs::symlink_status(target, ec).type() != fs::file_type::not_found) {
    return error(documents_folder::kNameTaken, "the chosen name with the document's extension names another file");
  }
  return std::optional<fs::path>(std::move(target));
}

// Bytes from a JSON array of numbers 0 to 255, streamed so a large array
// never becomes a tree of values.
class ByteArrayReader : public nlohmann::json_sax<Json> {
 public:
  Bytes bytes;
  bool too_many = false;

  // A callback that returns false stops the parse at once and makes sax_parse answer false. What
  // gets through is one flat array of whole numbers in range.
  bool null() override { return false; }
  bool boolean(bool) override { return false; }
  // The parser sends negative numbers here and plain ones to number_unsigned, so [-1] ends at this
  // test.
  bool number_integer(number_integer_t v) override { return v >= 0 && add(static_cast<std::uint64_t>(v)); }
  bool number_unsigned(number_unsigned_t v) override { return add(v); }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool string(string_t&) override { return false; }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return false; }
  bool key(string_t&) override { return false; }
  bool end_object() override { return false; }
  // The outer array sees depth 0 and passes; a nested one sees 1 and stops the parse, so [1,[2]]
  // is refused.
  bool start_array(std::size_t) override { return depth_++ == 0; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool add(std::uint64_t v) {
    if (v > 255) return false;
    if (bytes.size() == kMaxDecodeInput) {
      // sax_parse answers a bare false for every refusal; this flag lets decode_input report
      // tooLarge instead of invalid.
      too_many = true;
      return false;
    }
    bytes.push_back(static_cast<std::uint8_t>(v));
    return true;
  }
  int depth_ = 0;
};

// The length of the UTF-8 sequence at `text[i]` and its code point; the text
// is known to be valid UTF-8.
char32_t decode_at(std::string_view text, std::size_t i, std::size_t& length) {
  const auto b = static_cast<unsigned char>(text[i]);
  length = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
  // The shift keeps the payload bits of the first byte. For the byte-order mark EF BB BF the
  // length is 3 and the mask 0x0f, so c goes from 0xf to 0x3fb to 0xfeff.
  char32_t c = length == 1 ? b : b & (0x7f >> length);
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
  return c;
}

// Wider than the four space characters of JSON: the no-break space 0xa0 and the line separator
// 0x2028 count as well.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// Plain JSON passes through unchanged when, after any byte-order marks and
// white space, it opens an object.
bool looks_like_json_object(std::string_view text) {
  // Must come first: decode_at reads the following bytes without a bounds check, so a text cut off
  // inside a character would lead it past the end.
  if (!util::valid_utf8(text)) return false;
  std::size_t i = 0;
  std::size_t length = 0;
  while (i < text.size() && decode_at(text, i, length) == 0xfeff) i += length;
  while (i < text.size() && is_unicode_space(decode_at(text, i, length))) i += length;
  // Looks at the opening brace and does not parse the rest. Text that is empty or all white space
  // gives false.
  return i < text.size() && text[i] == '{';
}

}  // namespace

Json to_json(const PreparedDocument& document) {
  return {{"documentId", document.document_id},
          {"byteLength", document.byte_length},
          {"kind", std::string(document_codec::kind_name(document.kind))}};
}

// Builds the path and makes the folder; whether the file exists is left to the caller.
engine::Result<fs::path> prepared(const Storage& storage, std::string_view document_id) {
  // The id becomes part of a file name, so it is checked before any path is built; an id with
  // slashes would name another folder.
  if (!util::is_uuid(document_id)) return error(codes::invalid, "the document id is no UUID");
  if (storage.cache.empty()) return error(codes::io, "the application cache folder is unknown");
  const fs::path folder = storage.cache / kPreparedFolder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return error(codes::io, "could not create " + folder.string());
  return folder / (std::string(document_id) + ".prepared");
}

engine::Result<std::string> extension(Kind kind) {
  const KindRow* row = document_kind(kind);
  if (!row) return error(codes::invalid, "no document kind");
  return std::string(row->current_extension);
}

engine::Status validate_body(Kind kind, std::string_view json) {
  // Checked before the scan, so an oversized body costs no walk through its text.
  if (json.size() >= kMaxBodyText) return error(codes::tooLarge, "the document is too large");
  auto members = object_members(json);
  if (!members) return members.error();
  const KindRow* row = document_kind(kind);
  // Holds views into the members' names and into the JSON text, so both must outlive it.
  std::map<std::string_view, std::string_view> envelope;  // kind, project, blocks
  for (const auto& member : *members) {
    if (member.name != "kind" && member.name != "project" && member.name != "blocks") continue;
    // emplace keeps the first entry and reports false for a second one, which is how a repeated
    // name shows. Names outside these three are skipped above and may repeat.
    if (!envelope.emplace(member.name, member.raw).second) return error(codes::invalid, "a member given twice");
  }
  const auto body_kind = envelope.find("kind");
  if (body_kind == envelope.end()) return error(codes::invalid, "the document has no kind");
  // Parsed rather than compared as raw text, so a kind written with escapes is recognised too.
  const Json kind_value = Json::parse(body_kind->second, nullptr, false);
  if (!kind_value.is_string()) return error(codes::invalid, "the document's kind is no text");
  // The null test stands first because the search reads through row.
  if (!row || std::find(std::begin(row->body_kinds), std::end(row->body_kinds), kind_value.get<std::string>()) ==
                  std::end(row->body_kinds)) {
    return error(codes::invalid, "the document's kind does not fit");
  }
  const auto content = envelope.find(row->content_member);
  // A raw value carries no white space around it, so a null is exactly these four characters. What
  // else the content holds is not looked at.
  if (content == envelope.end() || content->second == "null") {
    return error(codes::invalid, "the document lacks its content member");
  }
  return engine::Ok{};
}

engine::Result<std::optional<Bytes>> preview_bytes(const std::optional<std::string>& data_url) {
  // No preview is a success with nullopt; a preview that is given has to pass each check below or
  // the call fails.
  if (!data_url) return std::optional<Bytes>{};
  const std::string_view prefix = documents_folder::kPngDataUrlPrefix;
  if (!data_url->starts_with(prefix)) return error(codes::invalid, "the preview is no PNG data URL");
  const std::string_view base64 = std::string_view(*data_url).substr(prefix.size());
  // Measured on the text, so an oversized preview is refused before memory is spent on decoding
  // it.
  if (base64.size() > kMaxPreviewBase64) return error(codes::tooLarge, "the preview is above 4 MiB");
  auto png = util::base64_decode(base64);
  if (!png) return error(codes::invalid, "the preview is no Base64");
  if (!documents_folder::is_preview_png(*png)) return error(codes::invalid, "the preview is no PNG up to 2048 x 2048");
  return std::optional<Bytes>(std::move(*png));
}

// Validates and seals before it writes, and adds the record last. A failure on the way therefore
// leaves no record, and an id in the table stands for a file that was written whole.
engine::Result<PreparedDocument> document_prepare(const Storage& storage, Kind kind, std::string_view json,
                                                  const std::optional<std::string>& preview) {
  if (auto valid = validate_body(kind, json); !valid) return valid.error();
  auto png = preview_bytes(preview);
  if (!png) return png.error();
  auto sealed = document_codec::seal(storage.keyring(), kind, bytes_of(json),
                                     *png ? std::optional<ByteView>(**png) : std::nullopt);
  if (!sealed) return sealed.error();
  PreparedDocument document{util::random_uuid(), sealed->size(), kind};
  auto file = prepared(storage, document.document_id);
  if (!file) return file.error();
  if (auto written = util::atomic_bytes(*file, *sealed); !written) return written.error();
  PreparedTable& table = prepared_table();
  std::lock_guard lock(table.lock);
  // The digest covers the sealed bytes in memory, not a re-read of the file, so a difference on
  // disk shows up in check_prepared.
  table.records[document.document_id] = {util::sha256_hex(*sealed), sealed->size(), kind};
  return document;
}

// Answers an error, nullopt when the user cancelled the dialog, or the path that was written. The
// prepared file is verified before anything else happens, and its copy in the cache stays there
// afterwards.
engine::Result<std::optional<std::string>> document_publish(const Storage& storage, const PublishRequest& request,
                                                            const documents_folder::SaveDialog& save_dialog) {
  auto file = prepared(storage, request.document_id);
  if (!file) return file.error();
  if (auto checked = check_prepared(request.document_id, *file, codes::authentication); !checked) {
    return checked.error();
  }
  auto head = prepared_header(*file);
  if (!head) return head.error();
  // The kind comes from the container itself; the request does not carry one.
  auto ext = extension(head->kind);
  if (!ext) return ext.error();
  // Compared in lower case: for a stitch document "Rose.TESSAL" has the right ending and
  // "rose.kiv" has not.
  if (!known_paths::safe_name(request.name) || !lower_ascii(request.name).ends_with("." + *ext)) {
    return error(codes::invalid, "the file name does not fit the document");
  }

  fs::path target;
  if (request.known_path) {
    target = fs::path(*request.known_path);
    // The page supplies this path, so it counts only if the user opened, saved or published to it
    // before.
    auto allowed = can_write(storage, target);
    if (!allowed) return allowed.error();
    if (!*allowed) return error(kAccessError, "the known path was not chosen by the user");
    const std::string known_ext = documents_folder::lower_extension(target);
    // A file that still has the older extension can be saved in place, such as a project in a
    // .loomquill file. document_kind cannot be null here, since extension found a row for the same
    // kind.
    if (known_ext != *ext && known_ext != document_kind(head->kind)->older_extension) {
      return error(codes::invalid, "the known path has another kind's extension");
    }
  } else {
    auto chosen = ask_for_target(request, *ext, save_dialog);
    if (!chosen) return chosen.error();
    if (!*chosen) return std::optional<std::string>{};
    target = std::move(**chosen);
    // The user typed another name than the one offered, so the design inside takes it over:
    // "Rose.kiv" chosen for "Untitled.kiv" makes the design name "Rose". This has to happen before
    // the copy, or the target would keep the old design name.
    if (target.filename() != request.name) {
      const std::string design_name = target.stem().native();
      // The name goes into JSON text, which must be UTF-8, while a file name need not be.
      if (!util::valid_utf8(design_name)) return error(codes::invalid, "the chosen name is no valid text");
      if (auto renamed = rename_prepared(storage, *file, design_name); !renamed) return renamed.error();
    }
  }

  if (auto copied = util::atomic_copy(*file, target); !copied) return copied.error();
  // Only after the copy succeeded, so a failed write does not make the path known.
  known_paths::remember_path(target);
  // Saving under a new name to a known path: the content is written under the old name first, then
  // the file is renamed. target follows the rename, so the new path is the one remembered and
  // answered.
  if (request.known_path && target.filename() != request.name) {
    // The file keeps its old name when this fails: it is written all the same.
    if (auto renamed = documents_folder::rename_known_file(target, request.name)) target = fs::path(*renamed);
  }
  // The file is in place now, so the answer is the path whatever happens
  // next: failing to remember the destination costs only a dialog at the
  // next save after a restart.
  if (auto remembered = remember_destination(storage, target); !remembered) {
    // Logs the code alone, because the detail can contain the user's file path.
    spdlog::warn("documents: could not remember a save destination ({})", remembered.error().code);
  }
  return std::optional<std::string>(documents_folder::path_text(target));
}

engine::Result<Bytes> decode_input(std::string_view content_type, ByteView request) {
  // Three forms of input: any other content type is the document's raw bytes, a JSON array lists
  // its byte values, and a JSON object holds Base64 in "data". The prefix test also admits
  // parameters, as in "application/json; charset=utf-8".
  if (!content_type.starts_with("application/json")) {
    if (request.size() > kMaxDecodeInput) return error(codes::tooLarge, "the document is too large");
    return Bytes(request.begin(), request.end());
  }
  const std::string_view text(reinterpret_cast<const char*>(request.data()), request.size());
  // The first character picks the reader, so a large array goes to the streaming one and not to
  // the full parser below.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '[') {
    ByteArrayReader reader;
    try {
      if (!Json::sax_parse(text, &reader)) {
        return error(reader.too_many ? codes::tooLarge : codes::invalid, "not an array of byte values");
      }
    } catch (const std::bad_alloc&) {
      return error(codes::tooLarge, "no memory for the document");
    }
    return std::move(reader.bytes);
  }
  // Without exceptions, broken or empty text gives a discarded value, which is no object and is
  // refused next.
  const Json object = Json::parse(text, nullptr, false);
  // The order matters: on a const object, operator[] requires the key to be present.
  if (!object.is_object() || !object.contains("data") || !object["data"].is_string()) {
    return error(codes::invalid, "not a document request");
  }
  const std::string& base64 = object["data"].get_ref<const std::string&>();
  // A coarse limit that spares decoding an oversized text; the exact one is applied to the decoded
  // bytes below.
  if (base64.size() > kMaxDecodeBase64) return error(codes::tooLarge, "the document is too large");
  auto bytes = util::base64_decode(base64);
  if (!bytes) return error(codes::invalid, "the document is no Base64");
  if (bytes->size() > kMaxDecodeInput) return error(codes::tooLarge, "the document is too large");
  return std::move(*bytes);
}

engine::Result<Bytes> document_decode(const Storage& storage, std::string_view content_type, ByteView request) {
  auto bytes = decode_input(content_type, request);
  if (!bytes) return bytes.error();
  // Protected input is opened and gives its body; anything else must look like a plain JSON
  // object.
  if (document_codec::is_protected(*bytes)) {
    auto opened = document_codec::open(storage.keyring(), *bytes);
    if (!opened) return opened.error();
    // The destinations list is a container for the same keyring, but its kind has no row, so it is
    // not handed out as a document.
    if (!document_kind(opened->kind)) return error(codes::invalid, "not a project or stitch document");
    return std::move(opened->body);
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!looks_like_json_object(text)) return error(codes::invalid, "not a document");
  // Given back as read, with any byte-order marks and leading white space still in place.
  return std::move(*bytes);
}

engine::Status document_discard(const Storage& storage, std::string_view document_id) {
  {
    PreparedTable& table = prepared_table();
    std::lock_guard lock(table.lock);
    // The record goes first, so publishing and hand-off refuse the id from here on, even if
    // removing the file fails. The block ends the lock before the file is touched.
    if (auto it = table.records.find(document_id); it != table.records.end()) table.records.erase(it);
  }
  auto file = prepared(storage, document_id);
  if (!file) return file.error();
  struct stat info {};
  // lstat looks at the entry itself, as unlink does, and does not follow a link. No entry means
  // there is nothing to remove, so discarding twice succeeds.
  if (::lstat(file->c_str(), &info) != 0) return engine::Ok{};
  if (::unlink(file->c_str()) != 0) return error(codes::io, "could not remove the prepared file");
  return engine::Ok{};
}

engine::Result<HandoffFile> handoff_prepared(const Storage& storage, std::string_view document_id) {
  auto file = prepared(storage, document_id);
  if (!file) return file.error();
  // The hand-off reports any change of the file as invalid, not as an
  // authentication failure.
  auto record = check_prepared(document_id, *file, codes::invalid);
  if (!record) return record.error();
  // File and record both stay where they are; the receiver gets the digest and length to check the
  // file against.
  return HandoffFile{*file, record->digest, record->length, std::string(document_codec::kind_name(record->kind))};
}

engine::Result<std::string> rename_body(Kind kind, std::string_view body, std::string_view new_name) {
  if (!util::valid_utf8(body) || !util::valid_utf8(new_name)) return error(codes::invalid, "not UTF-8 text");
  // dump adds the quotes and escapes, so a name that contains quotes stays one JSON string. It
  // throws on invalid UTF-8, hence the check before it.
  const std::string name_json = Json(std::string(new_name)).dump();
  // A stitch document has its name at the top level, so one replacement is enough.
  if (kind == Kind::stitch) return replace_json_field(body, "name", name_json);
  if (kind != Kind::project) return error(codes::invalid, "no document kind");
  auto members = object_members(body);
  if (!members) return members.error();
  const JsonMember* project = nullptr;
  for (const auto& member : *members) {
    // Points into members, which must stay unchanged while project is in use.
    if (member.name == "project") project = &member;  // the later of two wins
  }
  if (!project) return error(codes::invalid, "the document has no project");
  // Works from the inside out: the name is replaced in the project's own text, then that text
  // replaces the "project" member. {"kind":"x","project":{"designName":"A"}} with the name B
  // becomes {"kind":"x","project":{"designName":"B"}}. A project without a designName is an error,
  // since the replacement adds no members.
  auto renamed = replace_json_field(project->raw, "designName", name_json);
  if (!renamed) return renamed.error();
  return replace_json_field(body, "project", *renamed);
}

}  // namespace protected_documents
