#include "app/util/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>

#include "app/protected_documents/file_reading.h"

namespace util {
namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("atomic-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    set_fault_hook(nullptr);
    fs::remove_all(dir_);
  }

  static void write_text(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string text_of(const fs::path& path) {
    auto bytes = protected_documents::read_file(path);
    return bytes.ok() && *bytes ? std::string((*bytes)->begin(), (*bytes)->end()) : "<missing>";
  }
  std::size_t temporaries() const {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) n += is_temporary_name(entry.path().filename().native());
    return n;
  }

  fs::path dir_;
};

ByteView view(const std::string& text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

TEST_F(AtomicFileTest, ReplacesTargetsWholeAndLeavesNoTemporary) {
  const fs::path target = dir_ / "a.kiv";
  write_text(target, "old content");
  ASSERT_TRUE(atomic_bytes(target, view("new")).ok());
  EXPECT_EQ(text_of(target), "new");
  ASSERT_TRUE(atomic_bytes(target, {}).ok());
  EXPECT_EQ(fs::file_size(target), 0u);

  const fs::path source = dir_ / "source";
  write_text(source, std::string(200'000, 's'));
  ASSERT_TRUE(atomic_copy(source, target).ok());
  EXPECT_EQ(text_of(target), std::string(200'000, 's'));
  EXPECT_EQ(temporaries(), 0u);
}

TEST_F(AtomicFileTest, FailuresAnswerIoAndKeepTheTarget) {
  const fs::path missing_dir = dir_ / "missing" / "a.kiv";
  EXPECT_EQ(atomic_bytes(missing_dir, view("x")).error().code, "documents.io");
  EXPECT_FALSE(fs::exists(dir_ / "missing"));

  const fs::path directory = dir_ / "folder.kiv";
  fs::create_directory(directory);
  write_text(directory / "inside", "kept");
  EXPECT_EQ(atomic_bytes(directory, view("x")).error().code, "documents.io");
  EXPECT_EQ(text_of(directory / "inside"), "kept");

  EXPECT_EQ(atomic_copy(dir_ / "no-source", dir_ / "t").error().code, "documents.io");
  EXPECT_FALSE(fs::exists(dir_ / "t"));
  EXPECT_EQ(temporaries(), 0u);
}

fs::path g_growing_source;
Fault grow_source_before_write(WriteStep step) {
  if (step == WriteStep::write) std::ofstream(g_growing_source, std::ios::app) << "more";
  return Fault::none;
}

TEST_F(AtomicFileTest, SourceThatChangesLengthWhileCopiedIsRefused) {
  const fs::path target = dir_ / "t.kiv";
  write_text(target, "old");
  g_growing_source = dir_ / "source";
  write_text(g_growing_source, "abc");
  set_fault_hook(&grow_source_before_write);
  EXPECT_EQ(atomic_copy(g_growing_source, target).error().code, "documents.io");
  EXPECT_EQ(text_of(target), "old");
  EXPECT_EQ(temporaries(), 0u);
}

WriteStep g_fault_step;
Fault g_fault;
Fault inject(WriteStep step) { return step == g_fault_step ? g_fault : Fault::none; }

// A fault at any step, whether the step fails or the process dies there,
// leaves the old target whole; a failure removes its temporary file at once,
// a crash leaves it for the start-up sweep.
TEST_F(AtomicFileTest, FaultAtEveryStepKeepsTheOldFile) {
  const fs::path target = dir_ / "doc.kiv", source = dir_ / "new-content";
  write_text(source, "new");
  for (const bool copy : {false, true}) {
    for (const WriteStep step : {WriteStep::create, WriteStep::write, WriteStep::sync, WriteStep::rename}) {
      for (const Fault fault : {Fault::fail, Fault::crash}) {
        SCOPED_TRACE(std::string(copy ? "copy" : "bytes") + " step " + std::to_string(int(step)) +
                     (fault == Fault::crash ? " crash" : " fail"));
        write_text(target, "old");
        g_fault_step = step;
        g_fault = fault;
        set_fault_hook(&inject);
        const auto result = copy ? atomic_copy(source, target) : atomic_bytes(target, view("new"));
        set_fault_hook(nullptr);
        EXPECT_EQ(result.error().code, "documents.io");
        EXPECT_EQ(text_of(target), "old");
        const std::size_t left = fault == Fault::crash && step != WriteStep::create ? 1 : 0;
        EXPECT_EQ(temporaries(), left);
        EXPECT_EQ(remove_stale_temporaries(dir_), left);
        EXPECT_EQ(temporaries(), 0u);
      }
    }
  }
}

TEST_F(AtomicFileTest, SweepRemovesOnlyTemporaryNames) {
  const fs::path kept[] = {dir_ / "design.kiv", dir_ / ".kiv-not-a-uuid.preparing",
                           dir_ / ".kiv-1B4E28BA-2FA1-4D2B-8C3E-0123456789AB.preparing",
                           dir_ / "x.kiv-1b4e28ba-2fa1-4d2b-8c3e-0123456789ab.preparing"};
  for (const auto& path : kept) write_text(path, "keep");
  const fs::path stale = temporary_path_for(dir_ / "design.kiv");
  write_text(stale, "half");
  fs::create_directory(temporary_path_for(dir_ / "d"));  // a folder of that name is not ours
  EXPECT_EQ(remove_stale_temporaries(dir_), 1u);
  EXPECT_FALSE(fs::exists(stale));
  for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(remove_stale_temporaries(dir_ / "no-such-folder"), 0u);
}

// Content that proves itself whole: a counter, then bytes derived from it,
// with a length that varies per counter.
std::string generation_content(std::uint32_t counter) {
  std::string text = std::to_string(counter) + ":";
  const std::size_t size = 32'768 + (counter % 97) * 1024;
  for (std::size_t i = text.size(); i < size; ++i) text.push_back(static_cast<char>('a' + (i * 7 + counter) % 26));
  return text;
}

bool whole_content(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 10) return false;
  return text == generation_content(static_cast<std::uint32_t>(std::stoul(text.substr(0, colon))));
}

// Real kills: a child process replaces one file over and over and is killed
// with SIGKILL at random moments. Each time the file is the old or a new
// version, whole, and after the start-up sweep no temporary file is left.
TEST_F(AtomicFileTest, KilledWriterLeavesOldOrNewFileWhole) {
  const fs::path target = dir_ / "session.protected";
  // The first write also sets up the random source, which each child then
  // inherits instead of setting it up again.
  ASSERT_TRUE(atomic_bytes(target, view(generation_content(0))).ok());
  std::mt19937 random(12345);
  // Bounded by time so CI stays fast; a loaded machine just runs fewer rounds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  std::string previous = text_of(target);
  for (std::uint32_t round = 1; round <= 200; ++round) {
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string versions[] = {generation_content(2 * round), generation_content(2 * round + 1)};
      for (std::uint32_t n = 0;; ++n) {
        (void)atomic_bytes(target, view(versions[n % 2]));
        if (n == 0) (void)!::write(started[1], "w", 1);
      }
    }
    // Kill only once the child is in its write loop, so the kill lands in
    // the middle of writes and not in the start of the process.
    char byte;
    ASSERT_EQ(::read(started[0], &byte, 1), 1);
    ::close(started[0]);
    ::close(started[1]);
    ::usleep(random() % 8000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string text = text_of(target);
    ASSERT_NE(text, previous) << "round " << round << ": the child wrote nothing";
    previous = text;
    ASSERT_TRUE(whole_content(text)) << "round " << round << ": a partial file of " << text.size() << " bytes";
    remove_stale_temporaries(dir_);
    ASSERT_EQ(temporaries(), 0u);
    if (std::chrono::steady_clock::now() > deadline) break;
  }
}

}  // namespace
}  // namespace util
