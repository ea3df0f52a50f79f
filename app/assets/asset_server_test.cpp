/*
 * Tests AssetServer on a small table built in memory with the Brotli encoder. The fixture
 * compresses six short texts, lists them under sorted paths and starts a server on them; the tests
 * then check path resolution, the exact policy text and the handling of a damaged stream. The
 * table holds only views, so the fixture's members own all the data and their order matters.
 */
#include "app/assets/asset_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <regex>

namespace assets {
namespace {

std::vector<std::uint8_t> brotli(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  // `size` goes in as the buffer's capacity and comes out as the compressed length.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A small table like the generated one: a page with a style placeholder,
// two scripts, a picture, a file with a space in its name.
class AssetServing : public ::testing::Test {
 protected:
  // The entries of assets_ must stay sorted by path, as AssetTable::find uses a binary search;
  // streams_ may be in any order, since each entry names its index.
  AssetServing()
      : streams_{brotli("console.log(1)"),
                 brotli("worker()"),
                 brotli("PNG"),
                 brotli("<p>about</p>"),
                 brotli("<style nonce=\"__TESSALINE_STYLE_NONCE__\"></style>"),
                 brotli("a b")},
        assets_{
            {"/about.html", streams_[3]},          {"/assets/index-1a.js", streams_[0]},
            {"/assets/photo 1.png", streams_[5]},  {"/assets/pic-2b.png", streams_[2]},
            {"/assets/worker-3c.js", streams_[1]}, {"/index.html", streams_[4]},
        },
        table_{assets_, script_digests_, pages_},
        server_(table_, {"default-src 'self'; style-src 'self' 'unsafe-inline'",
                         {"'wasm-unsafe-eval'"},
                         {"'self'", "ipc://localhost"}}) {}

  std::string body_of(const Served& s) { return std::string(s.body.begin(), s.body.end()); }

  // Members are initialised in the order declared here: the streams must exist before the spans in
  // assets_, and the digests and pages before table_ and server_.
  std::vector<std::uint8_t> streams_[6];
  Asset assets_[6];
  std::string_view script_digests_[2] = {"'sha256-AAA='", "'sha256-BBB='"};
  // The page has no digests of its own, so the policy expected below lists only the two script
  // digests.
  PageDigests pages_[1] = {{"/index.html", {}}};
  AssetTable table_;
  AssetServer server_;
};

TEST_F(AssetServing, ResolvesPathsAndFallsBackToThePage) {
  struct Case {
    const char* request;
    const char* served;
  };
  // Besides direct hits, these cover a trailing slash, the added ".html", escapes for a space and
  // for "i", and a client-side route. "%ff" is not valid UTF-8; it becomes U+FFFD, matches no
  // stored path and ends at the page.
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/assets/index-1a.js", "/assets/index-1a.js"},
      {"/assets/index-1a.js/", "/assets/index-1a.js"},
      {"/about", "/about.html"},
      {"/editor/route", "/index.html"},
      {"/assets/photo%201.png", "/assets/photo 1.png"},
      {"/assets/%69ndex-1a.js", "/assets/index-1a.js"},
      {"/%ff", "/index.html"},
  };
  for (const Case& c : cases) {
    Served s = server_.serve(c.request);
    EXPECT_TRUE(s.found) << c.request;
    EXPECT_EQ(s.path, c.served) << c.request;
  }
  EXPECT_EQ(body_of(server_.serve("/assets/pic-2b.png")), "PNG");
  EXPECT_EQ(server_.serve("/assets/pic-2b.png").mime, "image/png");
  EXPECT_EQ(server_.serve("/").mime, "text/html");
  EXPECT_EQ(server_.serve("/assets/index-1a.js").mime, "text/javascript");
}

TEST_F(AssetServing, ComposesThePolicyOfPagesAndScripts) {
  Served page = server_.serve("/index.html");
  ASSERT_TRUE(page.policy);
  std::smatch nonce;
  std::string body = body_of(page);
  ASSERT_TRUE(std::regex_search(body, nonce, std::regex("nonce=\"([0-9]+)\"")));
  // The full comparison also fixes the order: configured directives come first with the nonce
  // added to style-src, then script-src and connect-src, which are appended because the configured
  // text lacks them.
  EXPECT_EQ(*page.policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline' 'nonce-" + nonce[1].str() +
                "'; script-src 'sha256-AAA=' 'sha256-BBB=' 'wasm-unsafe-eval'; connect-src 'self' ipc://localhost");
  EXPECT_NE(body_of(server_.serve("/index.html")), body) << "a fresh nonce per request";

  // A page without placeholders gets no nonce, so 'unsafe-inline' keeps working.
  Served about = server_.serve("/about.html");
  // Its style-src therefore stays as configured; browsers ignore 'unsafe-inline' once a nonce is
  // listed.
  EXPECT_EQ(about.policy->find("nonce"), std::string::npos);
  // Scripts carry the policy for workers; pictures carry none.
  Served worker = server_.serve("/assets/worker-3c.js");
  ASSERT_TRUE(worker.policy);
  EXPECT_NE(worker.policy->find("script-src 'sha256-AAA=' 'sha256-BBB=' 'wasm-unsafe-eval'"), std::string::npos);
  EXPECT_FALSE(server_.serve("/assets/pic-2b.png").policy);
}

TEST_F(AssetServing, TreatsABrokenStreamAsMissing) {
  streams_[2] = {1, 2, 3};
  // Assigning to the vector changes its size and may move its data, so the span of entry 3,
  // "/assets/pic-2b.png", is taken again. table_ views assets_ and sees the change.
  assets_[3].brotli = streams_[2];
  EXPECT_EQ(server_.serve("/assets/pic-2b.png").path, "/index.html");
  EXPECT_FALSE(decompress(streams_[2]));
  // 100000 bytes exceed the decoder's 4096-byte buffer, so this runs its output loop at least 25
  // times.
  EXPECT_EQ(decompress(brotli(std::string(100000, 'x')))->size(), 100000u);
}

}  // namespace
}  // namespace assets
