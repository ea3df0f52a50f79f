/*
 * Tests the film encoder through its commands, from begin over frames to finish or discard,
 * against a cache folder of the test's own. One test runs for each codec and has ffprobe read the
 * finished film; the others check what is refused and that nothing stays in the recordings'
 * folder. Films and the encoder preference belong to the process and not to a test, so the fixture
 * clears both afterwards. Tests that need an encoder are skipped where none is installed.
 */
#include "app/film_encoder/film_encoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/commands/router.h"
#include "app/film_encoder/commands.h"
#include "app/film_files/command_test_fixture.h"
#include "app/film_files/film_files.h"

namespace film_encoder {
namespace {

namespace fs = std::filesystem;
using commands::Bytes;
using commands::Json;

// One RGBA picture of this size is 320 * 240 * 4 = 307200 bytes. The ffprobe check below spells
// the same size out as text, so the two must change together.
constexpr std::uint64_t kWidth = 320;
constexpr std::uint64_t kHeight = 240;

// The encoder's commands against a cache folder of the test's own.
class FilmEncoder : public film_files::testing::FilmCommandTest {
 protected:
  void SetUp() override {
    FilmCommandTest::SetUp();
    register_commands(registry_);
  }
  void TearDown() override {
    // Covers films that a failed assertion left running, which would otherwise keep their places
    // in the store for the next test. Ids already finished or discarded do no harm, since an
    // unknown id is no error.
    for (const std::string& id : begun_) discard(id);
    // An empty list brings all codecs back, undoing a test that narrowed them.
    use_encoders({});
    FilmCommandTest::TearDown();
  }

  commands::Reply invoke_frame(std::map<std::string, std::string> headers, Bytes body,
                               std::string content_type = "application/octet-stream") {
    return invoke_raw("film_encode_frame", std::move(headers), std::move(body), std::move(content_type));
  }
  commands::Reply send_frame(const std::string& id, std::uint64_t sequence, Bytes rgba) {
    // The sequence travels as decimal text in a header, because the body holds nothing but the
    // picture.
    return invoke_frame({{"x-film-id", id}, {"x-film-sequence", std::to_string(sequence)}}, std::move(rgba));
  }
  // Begins a film, or answers the error (an encoder missing here skips the test by the caller).
  commands::Reply begin_film(const std::string& stem = "rose-film") {
    auto reply = invoke("film_encode_begin", {{"stem", stem}, {"width", kWidth}, {"height", kHeight}});
    // Only films that really began are noted for TearDown; a refused begin has no id.
    if (reply) begun_.push_back(reply->json().at("id").get<std::string>());
    return reply;
  }
  // What is left in the recordings' folder.
  std::size_t leftovers() const {
    const fs::path folder = recordings();
    // The iterator would throw on a folder that does not exist, and a missing folder means nothing
    // is left.
    if (!fs::exists(folder)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  std::vector<std::string> begun_;
};

// A picture that differs from frame to frame: a bar moving across a gradient.
Bytes picture(std::uint64_t k) {
  Bytes rgba(kWidth * kHeight * 4);
  for (std::uint64_t y = 0; y < kHeight; ++y) {
    for (std::uint64_t x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &rgba[(y * kWidth + x) * 4];
      // The bar is 24 pixels wide and moves 4 to the left with each frame, wrapping at the edge:
      // columns 0 to 23 in frame 0, then 316 to 319 and 0 to 19 in frame 1.
      const bool bar = (x + 4 * k) % kWidth < 24;
      // Multiplied before dividing, so the integer gradient keeps its steps: column 319 gives 319
      // * 255 / 320 = 254, which still fits a byte.
      p[0] = bar ? 240 : static_cast<std::uint8_t>(x * 255 / kWidth);
      p[1] = bar ? 40 : static_cast<std::uint8_t>(y * 255 / kHeight);
      p[2] = 90;
      p[3] = 255;
    }
  }
  return rgba;
}

// The first lines of a command's output, or nullopt when it cannot run.
std::optional<std::string> output_of(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  // A shell that cannot find the program also ends with a non-zero status, so a missing tool and a
  // failing one both answer nullopt.
  return ::pclose(pipe) == 0 ? std::optional(text) : std::nullopt;
}

class FilmEncoderCodec : public FilmEncoder, public ::testing::WithParamInterface<Codec> {};

}  // namespace

// A codec's case is named by its encoder.
void PrintTo(const Codec& codec, std::ostream* out) { *out << codec.encoder; }

namespace {

// 60 frames, ten of them held at a stop (sent without a picture), make a 2 s
// film at 30 frames a second that the store checked and that a player reads.
TEST_P(FilmEncoderCodec, EncodesTwoSecondsAtThirtyFramesASecond) {
  const Codec& codec = GetParam();
  // Narrowed to the one codec, so that a missing encoder skips the case and does not fall through
  // to the next codec.
  use_encoders({codec.encoder});
  auto begun = begin_film();
  // Only a missing encoder skips the case; another error fails at the assertion below.
  if (!begun && begun.error().code == kUnavailable) GTEST_SKIP() << codec.encoder << " is not installed";
  ASSERT_TRUE(begun) << begun.error().code << " " << begun.error().detail;
  const std::string id = begun->json().at("id");
  EXPECT_EQ(begun->json().at("name"), std::string("rose-film.") + codec.ext);
  EXPECT_EQ(begun->json().at("mime"), codec.mime);

  for (std::uint64_t k = 0; k < 60; ++k) {
    // Frames 30 to 39 are sent with an empty body but keep their numbers, so the film must still
    // count 60 frames.
    const bool held = k >= 30 && k < 40;
    auto sent = send_frame(id, k, held ? Bytes{} : picture(k));
    ASSERT_TRUE(sent) << "frame " << k << ": " << sent.error().code << " " << sent.error().detail;
  }
  auto done = invoke("film_encode_finish", {{"id", id}});
  ASSERT_TRUE(done) << done.error().code << " " << done.error().detail;
  ASSERT_TRUE(done->is_raw());
  EXPECT_EQ(leftovers(), 0u) << "the recording goes once the film is answered";
  // The first finish took the film out of the registry, so its id is unknown to a second one.
  EXPECT_EQ(error_of(invoke("film_encode_finish", {{"id", id}})), film_files::kId);

  const fs::path film = root_ / (std::string("film.") + codec.ext);
  std::ofstream(film, std::ios::binary)
      .write(reinterpret_cast<const char*>(done->raw().data()), static_cast<std::streamsize>(done->raw().size()));
  // Counting frames makes ffprobe decode the whole stream, so the number comes from the pictures
  // and not from the container's header.
  auto probed = output_of(
      "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
      "stream=codec_name,width,height,r_frame_rate,nb_read_frames:format=duration -of default=nw=1 '" +
      film.string() + "'");
  if (!probed) GTEST_SKIP() << "ffprobe cannot read the film here";
  // ffprobe names the format where GStreamer names the element. A codec added to kCodecs needs an
  // entry here, or at throws.
  const std::map<std::string, std::string> probed_names = {{"x264enc", "h264"}, {"vp9enc", "vp9"}, {"vp8enc", "vp8"}};
  const std::string expected_codec = probed_names.at(codec.encoder);
  EXPECT_NE(probed->find("codec_name=" + expected_codec + "\n"), std::string::npos) << *probed;
  EXPECT_NE(probed->find("width=320\nheight=240\n"), std::string::npos) << *probed;
  EXPECT_NE(probed->find("r_frame_rate=30/1\n"), std::string::npos) << *probed;
  EXPECT_NE(probed->find("nb_read_frames=60\n"), std::string::npos) << *probed;
  // 60 frames at 30 a second last 2 s; matching only the start leaves room for the container's
  // rounding in the further digits.
  EXPECT_NE(probed->find("duration=2.0"), std::string::npos) << *probed;
}

INSTANTIATE_TEST_SUITE_P(Codecs, FilmEncoderCodec, ::testing::ValuesIn(kCodecs),
                         [](const ::testing::TestParamInfo<Codec>& info) { return std::string(info.param.encoder); });

TEST_F(FilmEncoder, RefusesBadFramesAndKeepsTheFilm) {
  auto begun = begin_film();
  if (!begun && begun.error().code == kUnavailable) GTEST_SKIP() << "no film encoder is installed";
  ASSERT_TRUE(begun) << begun.error().code;
  const std::string id = begun->json().at("id");
  const Bytes whole = picture(0);
  struct Case {
    const char* what;
    std::map<std::string, std::string> headers;
    Bytes body;
    std::string content_type;
    const char* error;
  };
  // Each case spoils one thing in an otherwise good request for frame 0. The short picture lacks
  // one pixel, 307196 bytes in place of 307200, and the long one has a single byte too many.
  const Case cases[] = {
      {"no id", {{"x-film-sequence", "0"}}, whole, "application/octet-stream", film_files::kId},
      {"an unknown id", {{"x-film-id", "f1"}, {"x-film-sequence", "0"}}, whole, "", film_files::kId},
      {"no sequence", {{"x-film-id", id}}, whole, "", film_files::kSequence},
      {"a sequence that is no number",
       {{"x-film-id", id}, {"x-film-sequence", "-1"}},
       whole,
       "",
       film_files::kSequence},
      {"JSON", {{"x-film-id", id}, {"x-film-sequence", "0"}}, whole, "application/json", film_files::kBinaryRequired},
      {"a frame out of order", {{"x-film-id", id}, {"x-film-sequence", "1"}}, whole, "", film_files::kSizeOrSequence},
      {"no picture to hold", {{"x-film-id", id}, {"x-film-sequence", "0"}}, {}, "", film_files::kSizeOrSequence},
      {"a short picture",
       {{"x-film-id", id}, {"x-film-sequence", "0"}},
       Bytes(whole.size() - 4),
       "",
       film_files::kSizeOrSequence},
      {"a long picture",
       {{"x-film-id", id}, {"x-film-sequence", "0"}},
       Bytes(whole.size() + 1),
       "",
       film_files::kSizeOrSequence},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(invoke_frame(c.headers, c.body, c.content_type)), c.error) << c.what;
  // Nothing refused counted: the film goes on from frame 0.
  EXPECT_TRUE(send_frame(id, 0, whole));
  // Frame 0 has been taken by now and 1 is expected, so sending 0 again is out of order.
  EXPECT_EQ(error_of(send_frame(id, 0, whole)), film_files::kSizeOrSequence);
  // The same empty body that was refused as frame 0 is accepted now that there is a picture to
  // repeat.
  EXPECT_TRUE(send_frame(id, 1, {}));

  EXPECT_TRUE(invoke("film_encode_discard", {{"id", id}}));
  EXPECT_EQ(leftovers(), 0u);
  EXPECT_EQ(error_of(send_frame(id, 2, whole)), film_files::kId);
  EXPECT_TRUE(invoke("film_encode_discard", {{"id", id}})) << "an unknown id is no error";
}

TEST_F(FilmEncoder, RefusesBadBeginsAndEmptyFilmsLeavingNothing) {
  struct Case {
    Json args;
    const char* error;
  };
  // The sizes fail in the encoder's own check and the stem in the store's. The width of -2 does
  // not get that far: it does not fit the command's unsigned argument.
  const Case cases[] = {
      {{{"stem", "rose"}, {"width", 321}, {"height", 240}}, film_files::kSizeOrSequence},
      {{{"stem", "rose"}, {"width", 0}, {"height", 240}}, film_files::kSizeOrSequence},
      {{{"stem", "rose"}, {"width", 1080}, {"height", 1922}}, film_files::kSizeOrSequence},
      {{{"stem", "../rose"}, {"width", 320}, {"height", 240}}, film_files::kName},
      {{{"stem", "rose"}, {"width", -2}, {"height", 240}}, "invalid arguments"},
  };
  for (const Case& c : cases) {
    const std::string error = error_of(invoke("film_encode_begin", c.args));
    // Only the beginning is compared, so an error may carry further detail after the expected
    // text.
    EXPECT_EQ(error.substr(0, std::strlen(c.error)), c.error) << c.args.dump();
  }

  use_encoders({"no-such-encoder"});
  auto missing = begin_film();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, kUnavailable);
  // The detail has to name the encoders tried, so that a user can see what to install.
  EXPECT_NE(missing.error().detail.find("no-such-encoder"), std::string::npos) << missing.error().detail;
  // Without this the begins below would still look for the encoder that does not exist.
  use_encoders({});

  // Two films at most, the store's rule; a film without frames is refused and gone.
  auto first = begin_film();
  if (!first && first.error().code == kUnavailable) GTEST_SKIP() << "no film encoder is installed";
  ASSERT_TRUE(first) << first.error().code;
  // The second film takes the last place, which is why the next begin is answered as busy.
  ASSERT_TRUE(begin_film());
  EXPECT_EQ(error_of(begin_film()), film_files::kBusy);
  // Finishing without a frame is an error, yet it ends the film and drops its recording, as the
  // two checks below show.
  EXPECT_EQ(error_of(invoke("film_encode_finish", {{"id", first->json().at("id")}})), kEmpty);
  EXPECT_EQ(leftovers(), 1u) << "the other film's recording only";
  EXPECT_TRUE(begin_film()) << "the empty film's place is free again";
}

}  // namespace
}  // namespace film_encoder
