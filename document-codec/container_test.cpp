/*
 * Exercises sealing and opening of containers with GoogleTest, mostly by building a container,
 * changing chosen bytes and comparing the error code that open gives. The helpers carry the flow:
 * sealed makes a container, put_le overwrites a length or version field, le reads one back, and
 * code_of_open reduces the outcome to a code or "ok". Offsets are written as plain numbers: 50
 * bytes of fixed fields, then the key id, then the body segment and the optional preview segment.
 * With the id "test-key-1" the header therefore ends at byte 60, a number the tests rely on.
 * Changing the test key id or the layout means revisiting those offsets.
 */
#include "document-codec/container.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <sstream>

#include "document-codec/test_keyring.h"

namespace document_codec {
namespace {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Seals text under the given keyring and returns the container. A failed seal is recorded as a
// test failure and gives empty bytes, so the calling test continues and reports its own mismatches
// as well.
Bytes sealed(Kind kind, std::string_view body, std::optional<std::string_view> preview,
             const Keyring& keyring = test_keyring()) {
  const Bytes b = bytes_of(body);
  // p owns the preview bytes that the view handed to seal points into, so it must live until seal
  // returns. An unset p means no preview, which is different from an empty one.
  std::optional<Bytes> p;
  if (preview) p = bytes_of(*preview);
  auto out = seal(keyring, kind, b, p ? std::optional<ByteView>(*p) : std::nullopt);
  EXPECT_TRUE(out.ok()) << (out.ok() ? "" : out.error().detail);
  return out.ok() ? *out : Bytes{};
}

// Opens with the plain test keyring whatever keyring sealed the container, so a container sealed
// under a key that keyring lacks gives "documents.key".
std::string code_of_open(const Bytes& container) {
  auto opened = open(test_keyring(), container);
  return opened.ok() ? "ok" : opened.error().code;
}

// Reads a little-endian number by starting at its highest byte: bytes 02 01 with width 2 give 1,
// then 1 * 256 + 2 = 258. The caller keeps at + width within b, and width at most 8.
std::uint64_t le(const Bytes& b, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// Overwrites a field in place without changing the container's size, so a changed length field no
// longer matches the bytes that follow. The value 65 with width 2 is written as 41 00 in hex.
void put_le(Bytes& b, std::size_t at, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(Container, RoundTripsEveryKindWithAndWithoutPreview) {
  const Kind kinds[] = {Kind::project, Kind::stitch, Kind::projectSession, Kind::stitchSession, Kind::recent};
  // No preview, an empty preview and one with a byte outside ASCII are separate cases, because
  // open must tell the first two apart.
  const std::optional<std::string_view> previews[] = {std::nullopt, "", "\x89PNG picture"};
  for (Kind kind : kinds) {
    for (const auto& preview : previews) {
      for (std::string_view body : {std::string_view(""), std::string_view("{\"kind\":\"x\"}")}) {
        SCOPED_TRACE(std::string(kind_name(kind)) + " preview=" + (preview ? std::string(*preview) : "none") +
                     " body=" + std::string(body));
        const Bytes c = sealed(kind, body, preview);
        auto opened = open(test_keyring(), c);
        ASSERT_TRUE(opened.ok()) << opened.error().detail;
        EXPECT_EQ(opened->kind, kind);
        EXPECT_EQ(opened->body, bytes_of(body));
        // Stops the test on a mismatch, since the next check dereferences the opened preview.
        ASSERT_EQ(opened->preview.has_value(), preview.has_value());
        if (preview) {
          EXPECT_EQ(*opened->preview, bytes_of(*preview));
        }
        EXPECT_EQ(kind_from_name(kind_name(kind)), kind);
      }
    }
  }
  // Kind names are matched with their case, so a capital letter gives no kind.
  EXPECT_EQ(kind_from_name("Project"), std::nullopt);
}

TEST(Container, WritesTheLayoutByteForByte) {
  const Bytes c = sealed(Kind::stitch, "hello", "pic");
  const std::string id = "test-key-1";
  // 50 fixed bytes + 10 for the id + 21 for the sealed body + 19 for the sealed preview = 100.
  // Each segment is its plain text plus a 16-byte tag.
  ASSERT_EQ(c.size(), 50 + id.size() + (5 + 16) + (3 + 16));
  EXPECT_EQ(0, std::memcmp(c.data(), "RIZODU1\0", 8));
  EXPECT_EQ(le(c, 8, 2), 1u);
  EXPECT_EQ(c[10], 2);
  EXPECT_EQ(c[11], 0);
  EXPECT_EQ(le(c, 12, 2), id.size());
  // The length fields count the sealed segment with its tag, not the plain text: 21 for "hello"
  // and 19 for "pic".
  EXPECT_EQ(le(c, 14, 8), 5u + 16);
  EXPECT_EQ(le(c, 22, 4), 3u + 16);
  EXPECT_EQ(std::string(c.begin() + 50, c.begin() + 50 + id.size()), id);

  auto head = header(c);
  ASSERT_TRUE(head.ok());
  EXPECT_EQ(head->length, 60u);
  EXPECT_EQ(head->bytes, Bytes(c.begin(), c.begin() + 60));
  // The additional authenticated data is the whole header followed by one part byte, here 60 + 1 =
  // 61 bytes, which ties a segment to both its header and its role.
  EXPECT_EQ(aad(head->bytes, 2).back(), 2);
  EXPECT_EQ(aad(head->bytes, 2).size(), 61u);

  // An empty body still carries its tag; no preview means preview length 0,
  // yet both nonces are drawn fresh for every seal.
  const Bytes a = sealed(Kind::project, "", std::nullopt);
  const Bytes b = sealed(Kind::project, "", std::nullopt);
  EXPECT_EQ(le(a, 14, 8), 16u);
  EXPECT_EQ(le(a, 22, 4), 0u);
  EXPECT_EQ(a.size(), 60u + 16);
  // The two nonces are 12 bytes each, at 26 to 37 and 38 to 49. Both containers have the same
  // content and key, so equal ranges here would mean a repeated nonce.
  EXPECT_NE(Bytes(a.begin() + 26, a.begin() + 38), Bytes(b.begin() + 26, b.begin() + 38));
  EXPECT_NE(Bytes(a.begin() + 38, a.begin() + 50), Bytes(b.begin() + 38, b.begin() + 50));
  // An empty preview is still sealed and takes 16 bytes for its tag, which is how it stays
  // distinct from the length 0 of no preview.
  EXPECT_EQ(le(sealed(Kind::project, "", ""), 22, 4), 16u);
}

// Every single-bit change anywhere in a container is refused, each with the
// code of the field it lands in.
TEST(Container, EveryFlippedBitGivesTheCodeOfItsField) {
  const Bytes original = sealed(Kind::project, "body text", "pv");
  const std::size_t header_end = 60, body_end = header_end + 9 + 16;
  // The argument is unsigned, so std::isalnum gets a value from 0 to 255 even when the top bit was
  // flipped, as it requires.
  const auto valid_id_char = [](std::uint8_t c) { return std::isalnum(c) || c == '-'; };
  for (std::size_t at = 0; at < original.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes c = original;
      c[at] ^= static_cast<std::uint8_t>(1u << bit);
      std::string expected;
      if (at < 8) {
        expected = "documents.invalid";
      } else if (at < 10 || at == 11) {
        expected = "documents.version";
      } else if (at == 10) {
        // A flip that lands on another valid kind passes the header checks and is caught only
        // because the header is authenticated along with the segments.
        expected = c[10] >= 1 && c[10] <= 5 ? "documents.authentication" : "documents.invalid";
      } else if (at < 14) {
        expected = "documents.invalid";  // key-id length: out of range or the lengths no longer add up
      } else if (at < 22) {
        const auto v = le(c, 14, 8);
        // The sealed length is 9 + 16 = 25. Flipping bit 4 gives 9, less than a tag, and flipping
        // bit 29 exceeds the limit, so both are too large or small for the range check; other
        // flips stay in range but disagree with the container's size.
        expected = v < 16 || v > (1u << 29) ? "documents.tooLarge" : "documents.invalid";
      } else if (at < 26) {
        const auto v = le(c, 22, 4);
        // The sealed length is 2 + 16 = 18. Flipping bit 4 gives 2, and flipping bit 22 gives
        // 4194322, just above the limit of 4194320. No single flip gives 0, the value that means
        // no preview.
        expected = (v > 0 && v < 16) || v > (4u << 20) + 16 ? "documents.tooLarge" : "documents.invalid";
      } else if (at < 50) {
        expected = "documents.authentication";  // nonces
      } else if (at < header_end) {
        // The changed id can't become the other held id, since the characters 1 and 2 differ in
        // two bits. A still valid id is therefore unknown to the keyring.
        expected = valid_id_char(c[at]) ? "documents.key" : "documents.invalid";
      } else {
        expected = "documents.authentication";  // body or preview segment
      }
      SCOPED_TRACE("byte " + std::to_string(at) + " bit " + std::to_string(bit) + (at >= body_end ? " (preview)" : ""));
      EXPECT_EQ(code_of_open(c), expected);
    }
  }
}

TEST(Container, HeaderEdgeCasesGiveTheirOwnCodes) {
  const Bytes base = sealed(Kind::project, "body", "pv");
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    const char* code;
  };
  // Each change starts from a fresh copy of base. Byte 54 is the first hyphen of the key id and
  // byte 59 its last character, so writing 9 there gives the well-formed but unknown id
  // "test-key-9".
  const Case cases[] = {
      {"newer version", [](Bytes& c) { put_le(c, 8, 2, 2); }, "documents.version"},
      {"reserved byte 1", [](Bytes& c) { c[11] = 1; }, "documents.version"},
      {"kind 0", [](Bytes& c) { c[10] = 0; }, "documents.invalid"},
      {"kind 6", [](Bytes& c) { c[10] = 6; }, "documents.invalid"},
      {"key-id length 0", [](Bytes& c) { put_le(c, 12, 0, 2); }, "documents.invalid"},
      {"key-id length 65", [](Bytes& c) { put_le(c, 12, 65, 2); }, "documents.invalid"},
      {"body length 15", [](Bytes& c) { put_le(c, 14, 15, 8); }, "documents.tooLarge"},
      {"body length 2^29 + 1", [](Bytes& c) { put_le(c, 14, (1u << 29) + 1, 8); }, "documents.tooLarge"},
      {"preview length 8", [](Bytes& c) { put_le(c, 22, 8, 4); }, "documents.tooLarge"},
      {"preview length 4 MiB + 17", [](Bytes& c) { put_le(c, 22, (4u << 20) + 17, 4); }, "documents.tooLarge"},
      {"key-id character _", [](Bytes& c) { c[54] = '_'; }, "documents.invalid"},
      {"key id valid but not held", [](Bytes& c) { c[59] = '9'; }, "documents.key"},
      {"one extra byte", [](Bytes& c) { c.push_back(0); }, "documents.invalid"},
      {"one byte missing", [](Bytes& c) { c.pop_back(); }, "documents.invalid"},
      {"49 bytes", [](Bytes& c) { c.resize(49); }, "documents.invalid"},
      {"magic with 1 in place of the zero", [](Bytes& c) { c[7] = 1; }, "documents.invalid"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Bytes c = base;
    tc.change(c);
    EXPECT_EQ(code_of_open(c), tc.code);
  }
}

TEST(Container, KeysMustMatchByIdAndByValue) {
  // Sealed under the second key of the keyring: it opens with that keyring,
  // not with a keyring lacking the id, and not under another value for it.
  Keyring second = test_keyring();
  // Only the sealing key changes here. The container records its key id, so the ordinary test
  // keyring, whose current id is the first key, still opens it.
  second.current_id = "test-key-2";
  const Bytes c = sealed(Kind::recent, "[]", std::nullopt, second);
  EXPECT_EQ(code_of_open(c), "ok");

  Keyring without = test_keyring();
  without.keys.pop_back();
  EXPECT_EQ(open(without, c).error().code, "documents.key");

  Keyring other_value = test_keyring();
  // The id is found but the key bytes differ, so the failure moves from the key lookup to
  // authentication.
  other_value.keys[1].key = test_key(7);
  EXPECT_EQ(open(other_value, c).error().code, "documents.authentication");

  Keyring missing_current = test_keyring();
  missing_current.current_id = "not-held";
  EXPECT_EQ(seal(missing_current, Kind::project, {}, std::nullopt).error().code, "documents.key");

  Keyring long_id = test_keyring();
  // 64 characters is the longest key id accepted, and it gives the largest header, 50 + 64 = 114
  // bytes.
  long_id.current_id = std::string(64, 'k');
  long_id.keys.push_back({long_id.current_id, test_key(3)});
  const Bytes longest = sealed(Kind::project, "x", "y", long_id);
  EXPECT_EQ(header(longest)->length, kMaxHeaderBytes);
  EXPECT_TRUE(open(long_id, longest).ok());
  long_id.current_id.push_back('k');
  // The entry is renamed along with current_id, so the lookup would succeed and the refusal comes
  // from the 65-character length alone.
  long_id.keys.back().id = long_id.current_id;
  EXPECT_EQ(seal(long_id, Kind::project, {}, std::nullopt).error().code, "documents.key");
}

// Each segment is bound to its own header and part byte.
TEST(Container, SegmentsCannotBeSwappedOrTransplanted) {
  // Both texts have four bytes, so the segments have equal lengths and exchanging them leaves each
  // length field correct. The failure then has to come from authentication.
  const Bytes c = sealed(Kind::project, "same", "size");
  const std::size_t h = 60, segment = 4 + 16;
  Bytes swapped = c;
  std::swap_ranges(swapped.begin() + h, swapped.begin() + h + segment, swapped.begin() + h + segment);
  EXPECT_EQ(code_of_open(swapped), "documents.authentication");

  Bytes body_as_preview = c;
  std::copy(c.begin() + h, c.begin() + h + segment, body_as_preview.begin() + h + segment);
  EXPECT_EQ(code_of_open(body_as_preview), "documents.authentication");

  // A body from another container under the same key, lengths adjusted.
  const Bytes donor = sealed(Kind::project, "a longer body", std::nullopt);
  // The donor has no preview, so everything after its header is one body segment of 13 + 16 = 29
  // bytes. With the lengths rewritten to 29 and 0, the result is well-formed and only the foreign
  // header and nonce give it away.
  Bytes transplanted(c.begin(), c.begin() + h);
  put_le(transplanted, 14, 13 + 16, 8);
  put_le(transplanted, 22, 0, 4);
  transplanted.insert(transplanted.end(), donor.begin() + h, donor.end());
  EXPECT_EQ(code_of_open(transplanted), "documents.authentication");
}

TEST(Container, SealRefusesBodiesAndPreviewsAboveTheLimits) {
  // An untouched anonymous mapping stands in for a body of 512 MiB: seal must
  // refuse it before reading a byte.
  const std::size_t big = kMaxPlainBody + 1;
  void* region = mmap(nullptr, big, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  const ByteView huge(static_cast<const std::uint8_t*>(region), big);
  EXPECT_EQ(seal(test_keyring(), Kind::project, huge, std::nullopt).error().code, "documents.tooLarge");
  const Bytes preview(kMaxPlainPreview + 1);
  EXPECT_EQ(seal(test_keyring(), Kind::project, {}, ByteView(preview)).error().code, "documents.tooLarge");
  const Bytes largest_preview(kMaxPlainPreview);
  // A preview of exactly the limit is accepted, which pins the boundary from both sides.
  EXPECT_TRUE(seal(test_keyring(), Kind::project, {}, ByteView(largest_preview)).ok());
  munmap(region, big);
}

TEST(Container, SealsABodyWhereItLies) {
  const std::string_view body = "{\"kind\":\"x\"}";
  // The buffer must leave room for the header in front of the body and for the tag behind it,
  // because the sealing happens around the text already in place.
  Bytes buffer(header_bytes(test_keyring()));
  buffer.insert(buffer.end(), body.begin(), body.end());
  buffer.resize(buffer.size() + kTagBytes);
  auto c = seal_in_place(test_keyring(), Kind::stitch, buffer);
  ASSERT_TRUE(c.ok()) << c.error().detail;
  auto opened = open(test_keyring(), *c);
  ASSERT_TRUE(opened.ok()) << opened.error().detail;
  EXPECT_EQ(opened->kind, Kind::stitch);
  EXPECT_EQ(opened->body, bytes_of(body));
  EXPECT_FALSE(opened->preview.has_value());
  // The same layout as seal's: only the nonces and the ciphertext differ.
  EXPECT_EQ(c->size(), sealed(Kind::stitch, body, std::nullopt).size());
  // One byte less than an empty body needs, header plus tag, is refused.
  EXPECT_EQ(
      seal_in_place(test_keyring(), Kind::stitch, Bytes(header_bytes(test_keyring()) + kTagBytes - 1)).error().code,
      "documents.invalid");
}

TEST(Container, ReadPreviewReadsOnlyHeaderAndPreview) {
  Bytes c = sealed(Kind::project, "a body that gets damaged", "picture");
  // Byte 70 is ten bytes into the 40-byte body segment at 60 to 99. Opening the whole container
  // would fail on it, while the preview must still come out.
  c[70] ^= 1;  // inside the body segment
  std::istringstream file(std::string(c.begin(), c.end()));
  auto preview = read_preview(test_keyring(), file);
  ASSERT_TRUE(preview.ok()) << preview.error().detail;
  ASSERT_TRUE(preview->has_value());
  EXPECT_EQ(**preview, bytes_of("picture"));

  struct Case {
    const char* name;
    Bytes file;
    const char* code;  // "" for no preview
  };
  Bytes damaged_preview = sealed(Kind::project, "b", "picture");
  damaged_preview.back() ^= 1;
  Bytes long_key_id = sealed(Kind::project, "b", "p");
  put_le(long_key_id, 12, 65, 2);
  const Bytes whole = sealed(Kind::stitch, "b", "p");
  // A file that ends inside the fixed fields or the key id gives an I/O error. One that has its
  // full header but the wrong total size is invalid, even though the preview segment is what was
  // cut.
  const Case cases[] = {
      {"no preview", sealed(Kind::stitch, "b", std::nullopt), ""},
      {"49 bytes", Bytes(whole.begin(), whole.begin() + 49), "documents.io"},
      {"key id cut short", Bytes(whole.begin(), whole.begin() + 55), "documents.io"},
      {"key-id length 65", long_key_id, "documents.invalid"},
      {"one byte missing", Bytes(whole.begin(), whole.end() - 1), "documents.invalid"},
      {"damaged preview", damaged_preview, "documents.authentication"},
      {"plain JSON", Bytes(60, '{'), "documents.invalid"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::istringstream in(std::string(tc.file.begin(), tc.file.end()));
    auto out = read_preview(test_keyring(), in);
    // An empty code marks the case that must succeed and report that there is no preview.
    if (*tc.code == 0) {
      ASSERT_TRUE(out.ok()) << out.error().detail;
      EXPECT_FALSE(out->has_value());
    } else {
      ASSERT_FALSE(out.ok());
      EXPECT_EQ(out.error().code, tc.code);
    }
  }
}

TEST(Container, IsProtectedNeedsTheWholeMagic) {
  EXPECT_FALSE(is_protected(bytes_of("RIZODU1")));
  EXPECT_FALSE(is_protected(bytes_of("RIZODU1x")));
  // kMagic includes its closing zero byte. The text literals above lose theirs when turned into a
  // string view, so the first has only seven bytes and the second has an x in that place.
  EXPECT_TRUE(is_protected(Bytes(kMagic.begin(), kMagic.end())));
  EXPECT_FALSE(is_protected(bytes_of("{\"kind\":1}")));
}

TEST(Keyring, EmbeddedSealsUnderItsOwnIdAndIsProduction) {
  const Keyring embedded = Keyring::embedded();
  EXPECT_TRUE(embedded.production);
  EXPECT_EQ(embedded.current_id, "npeeyrk-8114-17");
  EXPECT_FALSE(test_keyring().production);
  const Bytes c = sealed(Kind::project, "{}", std::nullopt, embedded);
  EXPECT_EQ(header(c)->key_id, "npeeyrk-8114-17");
  // A second, separately built keyring must open the container, so the built-in key has to be the
  // same each time it is made.
  EXPECT_TRUE(open(Keyring::embedded(), c).ok());
  EXPECT_EQ(code_of_open(c), "documents.key");
}

}  // namespace
}  // namespace document_codec
