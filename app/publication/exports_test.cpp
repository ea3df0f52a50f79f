/*
 * Drives the export and print commands through a command registry, from JSON arguments or a raw
 * body down to the files on disk. The fixture gives each test its own folder tree, points the
 * cache and temporary folders into it through environment variables, and installs scripted dialogs
 * in place of the user. A test queues the dialog answers before it calls a command, then checks
 * the reply, the dialogs asked and the files left behind. Write failures come from a fault hook,
 * and printing runs a shell script found first on PATH. Dialogs, hook and variables outlive a test
 * unless TearDown resets them.
 */
#include "app/publication/exports.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "app/known_paths/known_paths.h"
#include "app/platform/dialogs.h"
#include "app/publication/commands.h"
#include "app/publication/placement.h"
#include "app/util/atomic_file.h"

namespace publication {
namespace {

namespace fs = std::filesystem;
using commands::Bytes;
using commands::Json;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the next line of a test already
// finds the content in the file.
void write(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// Every file under `folder`, as paths relative to it, sorted.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> out;
  // The directory iterator would throw on a missing folder. Listing it as empty lets the staging
  // checks hold whether the folder was removed or never made.
  if (!fs::exists(folder)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory()) out.push_back(fs::relative(entry.path(), folder).string());
  // Iteration order is unspecified, so expected lists are written in byte order: "Sheet (2).pdf"
  // comes before "Sheet.pdf" because a space sorts before a dot.
  std::sort(out.begin(), out.end());
  return out;
}

// Dialogs that answer from a script and remember what they were asked.
class ScriptedDialogs final : public platform::Dialogs {
 public:
  // One queue serves all three kinds of dialog, front first; nullopt stands for a cancelled
  // dialog.
  std::deque<std::optional<fs::path>> answers;
  std::vector<platform::SaveDialog> saves;
  int folders = 0;

  std::optional<fs::path> save_file(const platform::SaveDialog& dialog) override {
    saves.push_back(dialog);
    return next();
  }
  std::optional<fs::path> open_file(const platform::OpenDialog&) override { return next(); }
  std::optional<fs::path> choose_folder() override {
    ++folders;
    return next();
  }
  // Counts save and folder dialogs; open_file leaves no trace here.
  int asked() const { return static_cast<int>(saves.size()) + folders; }

 private:
  std::optional<fs::path> next() {
    // A dialog nobody scripted behaves as cancelled, so an unexpected one shows up as a null reply
    // or in asked().
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes running side by side out of each
    // other's files. This has to come before TMPDIR is changed below, because temp_directory_path
    // reads that variable.
    root = fs::temp_directory_path() / ("publication-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "out");
    fs::create_directories(root / "tmp");
    save_env("XDG_CACHE_HOME", (root / "cache").string());
    save_env("TMPDIR", (root / "tmp").string());
    platform::install_dialogs(&dialogs);
  }
  void TearDown() override {
    // The dialogs object dies with the fixture, so the installed pointer must be withdrawn first.
    platform::install_dialogs(nullptr);
    // Cleared here as well as in the tests, because a failed ASSERT leaves a test early and one
    // test ends with its hook still set.
    util::set_fault_hook(nullptr);
    // Values go back in the order they were saved, so each name may be saved only once: a second
    // entry would hold the test's own value and win.
    for (const auto& [name, value] : saved_env)
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    fs::remove_all(root);
  }

  void save_env(const std::string& name, const std::string& value) {
    // The old value is copied before setenv runs, since the pointer from getenv may not survive
    // the change. A variable that was unset is kept as nullopt and unset again later.
    const char* old = std::getenv(name.c_str());
    saved_env.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  // Calls a registered command with JSON arguments, as the page does.
  commands::Reply call(const std::string& name, const Json& args) {
    commands::Call c;
    c.name = name;
    c.content_type = "application/json";
    // The arguments are turned into text and sent as a body, so the command's own JSON parsing is
    // part of what is tested.
    std::string text = args.dump();
    c.body.assign(text.begin(), text.end());
    return call(c);
  }
  commands::Reply call(const commands::Call& c) {
    // Built on the first call and shared by the later tests in the process; the registry holds the
    // handlers, while the per-test state lives in the fixture and the environment.
    static const commands::Registry registry = [] {
      commands::Registry r;
      register_commands(r);
      return r;
    }();
    // The result of find is dereferenced unchecked, so the name must be a registered one.
    return (*registry.find(c.name))(c);
  }

  // Lists take vectors: a one-element brace list of Json reads as the element itself on some compilers.
  static Json files(std::vector<Json> list) { return Json(std::move(list)); }
  // The data travels as an array of numbers, the form the commands demand; the "data as text" case
  // below shows a string being refused.
  static Json file(std::string name, std::string_view data, std::vector<Json> sidecars = {}) {
    return {{"name", std::move(name)}, {"data", bytes(data)}, {"sidecars", Json(std::move(sidecars))}};
  }
  static Json sidecar(std::string ext, std::string_view data) {
    return {{"ext", std::move(ext)}, {"data", bytes(data)}};
  }

  fs::path out() const { return root / "out"; }
  // Has to match the folder the commands really stage in. A missing folder lists as empty, so with
  // a wrong path here the staging checks would pass without checking anything.
  fs::path staging() const { return root / "cache" / "tessaline" / kStagingFolder; }

  fs::path root;
  ScriptedDialogs dialogs;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env;
};

// ASSERT_FALSE returns from this helper only, which keeps error() from being read on a successful
// reply; the calling test goes on.
void expect_error(const commands::Reply& reply, std::string_view code) {
  ASSERT_FALSE(reply) << "expected " << code << ", got " << reply->json().dump();
  EXPECT_EQ(reply.error().code, code);
}

const std::string kPdf = "%PDF-1.4\n1 0 obj\n";

TEST_F(Exports, ExportFileWritesTheChosenPathAndRemembersIt) {
  dialogs.answers = {out() / "Sheet.pdf"};
  auto reply = call("export_file", {{"defaultName", "Sheet.pdf"}, {"data", bytes(kPdf)}, {"sidecars", Json::array()}});
  ASSERT_TRUE(reply) << reply.error().code;
  EXPECT_EQ(reply->json(), (out() / "Sheet.pdf").string());
  EXPECT_EQ(read(out() / "Sheet.pdf"), kPdf);
  EXPECT_TRUE(known_paths::is_known_path(out() / "Sheet.pdf"));
  ASSERT_EQ(dialogs.saves.size(), 1u);
  // Both the proposal and the filter come from defaultName: "Sheet.pdf" gives the extension "pdf"
  // and the label "PDF".
  EXPECT_EQ(dialogs.saves[0].suggested_name, "Sheet.pdf");
  ASSERT_TRUE(dialogs.saves[0].filter);
  EXPECT_EQ(dialogs.saves[0].filter->label, "PDF");
  EXPECT_EQ(dialogs.saves[0].filter->extensions, std::vector<std::string>{"pdf"});
}

TEST_F(Exports, ExportFileRefusalsAndCancel) {
  const Json pdf = bytes(kPdf);
  struct Case {
    const char* label;
    Json args;
    // Cases refused before the dialog still carry a usable path, so a check that came too late
    // would write a file and be caught by the listing.
    std::optional<fs::path> answer;
    const char* error;  // nullptr: answers null
    // Dialogs expected: 0 when the arguments alone are refused, 1 when the outcome depends on what
    // the user chose.
    int dialogs;
  };
  const std::vector<Case> cases = {
      {"cancelled", {{"defaultName", "Sheet.pdf"}, {"data", pdf}}, std::nullopt, nullptr, 1},
      {"a companion",
       {{"defaultName", "Sheet.pdf"}, {"data", pdf}, {"sidecars", Json::array({sidecar("inf", "x")})}},
       out() / "Sheet.pdf",
       kInvalid,
       0},
      {"refused by the check",
       {{"defaultName", "Sheet.pdf"}, {"data", bytes("%PDF")}},
       out() / "Sheet.pdf",
       kInvalid,
       0},
      {"a machine file", {{"defaultName", "Rose.dst"}, {"data", bytes("LA:Rose")}}, out() / "Rose.dst", kInvalid, 0},
      {"another extension typed", {{"defaultName", "Design.pdf"}, {"data", pdf}}, out() / "Design.txt", kInvalid, 1},
      {"no extension typed", {{"defaultName", "Design.pdf"}, {"data", pdf}}, out() / "Design", kInvalid, 1},
      {"data as text",
       {{"defaultName", "Sheet.pdf"}, {"data", kPdf}},
       out() / "Sheet.pdf",
       "invalid arguments for command export_file: key data must be an array of numbers 0 to 255",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Drops the counts and any answer the previous case never used. Assigning into the same object
    // keeps the pointer installed by SetUp valid.
    dialogs = ScriptedDialogs{};
    dialogs.answers = {c.answer};
    auto reply = call("export_file", c.args);
    if (c.error) {
      expect_error(reply, c.error);
    } else {
      ASSERT_TRUE(reply);
      EXPECT_TRUE(reply->json().is_null());
    }
    EXPECT_EQ(dialogs.asked(), c.dialogs);
    EXPECT_EQ(listing(out()), std::vector<std::string>{});
  }
}

TEST_F(Exports, ExportFileReplacesAConfirmedFileOnlyWhole) {
  write(out() / "Sheet.pdf", "%PDF-old");
  // A failing write leaves the confirmed file as it was.
  util::set_fault_hook(
      [](util::WriteStep step) { return step == util::WriteStep::write ? util::Fault::fail : util::Fault::none; });
  dialogs.answers = {out() / "Sheet.pdf"};
  expect_error(call("export_file", {{"defaultName", "Sheet.pdf"}, {"data", bytes(kPdf)}}), "documents.io");
  EXPECT_EQ(read(out() / "Sheet.pdf"), "%PDF-old");
  // Nothing but the old file may remain, so the failed write has also cleaned up its temporary
  // file.
  EXPECT_EQ(listing(out()), std::vector<std::string>{"Sheet.pdf"});

  // The same call without the hook succeeds, which shows that the failure above came from the hook
  // and not from the arguments.
  util::set_fault_hook(nullptr);
  dialogs.answers = {out() / "Sheet.pdf"};
  ASSERT_TRUE(call("export_file", {{"defaultName", "Sheet.pdf"}, {"data", bytes(kPdf)}}));
  EXPECT_EQ(read(out() / "Sheet.pdf"), kPdf);
}

TEST_F(Exports, ExportFileTakesTheRawRequestForm) {
  commands::Call c;
  c.name = "export_file";
  c.content_type = "application/octet-stream";
  // %C3%84 is the UTF-8 form of "Ä" and %20 a space, so the dialog must be offered the decoded
  // "Ärmel Sheet.pdf".
  c.headers["x-tessaline-name"] = "%C3%84rmel%20Sheet.pdf";
  c.body = bytes(kPdf);
  dialogs.answers = {out() / "Ärmel Sheet.pdf"};
  auto reply = call(c);
  ASSERT_TRUE(reply) << reply.error().code;
  EXPECT_EQ(dialogs.saves.at(0).suggested_name, "Ärmel Sheet.pdf");
  EXPECT_EQ(read(out() / "Ärmel Sheet.pdf"), kPdf);

  // The content type still selects the raw form, so the missing header itself is reported and the
  // body is not tried as JSON.
  c.headers.clear();
  expect_error(call(c), "invalid arguments for command export_file: key x-tessaline-name is missing");
}

TEST_F(Exports, ExportFilesIntoAFolderWithoutReplacing) {
  write(out() / "Sheet.pdf", "%PDF-mine");
  // The folder "new" does not exist yet; the command has to create it. Two files of the same name
  // in one call must not overwrite each other either, so the second becomes "Sheet (2).pdf".
  dialogs.answers = {out() / "new"};
  auto reply = call("export_files", {{"files", files({file("Sheet.pdf", kPdf), file("Sheet.pdf", kPdf + "2"),
                                                      file("Shot.png", "\x89PNG\r\n\x1a\n")})}});
  ASSERT_TRUE(reply) << reply.error().code;
  EXPECT_EQ(reply->json(), 3);
  // Now the name is taken by a file that was there before the export, and the new one has to step
  // aside in the same way.
  dialogs.answers = {out()};
  ASSERT_TRUE(call("export_files", {{"files", files({file("Sheet.pdf", kPdf)})}}));
  EXPECT_EQ(listing(out()), (std::vector<std::string>{"Sheet (2).pdf", "Sheet.pdf", "new/Sheet (2).pdf",
                                                      "new/Sheet.pdf", "new/Shot.png"}));
  EXPECT_EQ(read(out() / "Sheet.pdf"), "%PDF-mine");
  EXPECT_EQ(read(out() / "new/Sheet (2).pdf"), kPdf + "2");
}

TEST_F(Exports, ExportFilesRefusalsAndCancel) {
  // This answer must stay unused: both calls are refused before a dialog opens. In the second, one
  // unsafe name refuses the whole list, although Sheet.pdf alone would pass.
  dialogs.answers = {out()};
  expect_error(call("export_files", {{"files", files({file("Sheet.pdf", kPdf, {sidecar("inf", "x")})})}}), kInvalid);
  expect_error(
      call("export_files", {{"files", files({file("Sheet.pdf", kPdf), file("../Shot.png", "\x89PNG\r\n\x1a\n")})}}),
      kInvalid);
  EXPECT_EQ(dialogs.asked(), 0);
  dialogs.answers = {std::nullopt};
  auto reply = call("export_files", {{"files", files({file("Sheet.pdf", kPdf)})}});
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->json().is_null());
  EXPECT_EQ(listing(out()), std::vector<std::string>{});
}

TEST_F(Exports, MachineExportOfOneFileWithCompanions) {
  dialogs.answers = {out() / "Rose"};  // the extension is added
  auto reply = call(
      "desktop_machine_export",
      {{"folder", false}, {"files", files({file("Rose.exp", "EXP", {sidecar("INF", "INF"), sidecar("bmp", "BM")})})}});
  ASSERT_TRUE(reply) << reply.error().code;
  // Three files are written but the reply is 1, because companions are not counted. They take the
  // stem of the chosen path, and the extension given as "INF" is written in lower case.
  EXPECT_EQ(reply->json(), 1);
  EXPECT_EQ(listing(out()), (std::vector<std::string>{"Rose.bmp", "Rose.exp", "Rose.inf"}));
  EXPECT_EQ(read(out() / "Rose.inf"), "INF");
  ASSERT_EQ(dialogs.saves.size(), 1u);
  EXPECT_EQ(dialogs.saves[0].suggested_name, "Rose.exp");
  EXPECT_EQ(dialogs.saves[0].filter->label, "EXP");
  EXPECT_EQ(listing(staging()), std::vector<std::string>{});
}

TEST_F(Exports, MachineExportReplacesOnlyWhatTheDialogConfirmed) {
  const Json rose = files({file("Rose.exp", "EXP2", {sidecar("inf", "INF2")})});
  // The dialog confirmed replacing Rose.exp: its companion goes along.
  write(out() / "Rose.exp", "EXP1");
  write(out() / "Rose.inf", "INF1");
  // The user confirmed Rose.exp only, yet the old Rose.inf is replaced too, since it belongs to
  // the confirmed file.
  dialogs.answers = {out() / "Rose.exp"};
  ASSERT_TRUE(call("desktop_machine_export", {{"folder", false}, {"files", rose}}));
  EXPECT_EQ(read(out() / "Rose.inf"), "INF2");

  // Tulip.exp is new, but Tulip.inf belongs to someone else.
  write(out() / "Tulip.inf", "theirs");
  // The companion follows the chosen stem, so Rose's inf would land on Tulip.inf, which no dialog
  // asked about.
  dialogs.answers = {out() / "Tulip.exp"};
  expect_error(call("desktop_machine_export", {{"folder", false}, {"files", rose}}), kAccess);
  // Chosen "Lily" existed and was confirmed, but "Lily.exp" is written.
  write(out() / "Lily", "a note");
  write(out() / "Lily.exp", "theirs");
  // The added extension turns "Lily" into "Lily.exp", a different file from the one confirmed, so
  // the confirmation does not cover it.
  dialogs.answers = {out() / "Lily"};
  expect_error(call("desktop_machine_export", {{"folder", false}, {"files", rose}}), kAccess);
  EXPECT_EQ(read(out() / "Tulip.inf"), "theirs");
  EXPECT_EQ(read(out() / "Lily.exp"), "theirs");
  // The main file could have been written, but the refusal must not leave it behind without its
  // companion.
  EXPECT_FALSE(fs::exists(out() / "Tulip.exp"));
  EXPECT_EQ(listing(staging()), std::vector<std::string>{});
}

TEST_F(Exports, MachineExportOfSeveralIntoAFolder) {
  // Only the companion's name is taken, yet the exp file must move to "(2)" as well: a pair shares
  // one stem so that the two still belong together. Rose_Rahmen2 meets no conflict and keeps its
  // name.
  write(out() / "Rose_Rahmen1.inf", "theirs");
  dialogs.answers = {out()};
  auto reply =
      call("desktop_machine_export",
           {{"folder", true},
            {"files", files({file("Rose_Rahmen1.exp", "EXP1", {sidecar("inf", "INF1")}),
                             file("Rose_Rahmen2.exp", "EXP2", {sidecar("inf", "INF2")}), file("Rose.dst", "DST")})}});
  ASSERT_TRUE(reply) << reply.error().code;
  EXPECT_EQ(reply->json(), 3);
  EXPECT_EQ(listing(out()), (std::vector<std::string>{"Rose.dst", "Rose_Rahmen1 (2).exp", "Rose_Rahmen1 (2).inf",
                                                      "Rose_Rahmen1.inf", "Rose_Rahmen2.exp", "Rose_Rahmen2.inf"}));
  EXPECT_EQ(read(out() / "Rose_Rahmen1 (2).inf"), "INF1");
  EXPECT_EQ(read(out() / "Rose_Rahmen1.inf"), "theirs");
  EXPECT_EQ(listing(staging()), std::vector<std::string>{});
}

TEST_F(Exports, MachineExportRefusalsCancelAndFailures) {
  struct Case {
    const char* label;
    Json args;
    const char* error;  // nullptr: answers null
  };
  const std::vector<Case> cases = {
      {"no files", {{"folder", true}, {"files", Json::array()}}, kInvalid},
      {"two files without folder",
       {{"folder", false}, {"files", files({file("a.dst", "1"), file("b.dst", "2")})}},
       kInvalid},
      {"not a machine file", {{"folder", false}, {"files", files({file("notes.txt", "hello")})}}, kInvalid},
      {"only a companion", {{"folder", false}, {"files", files({file("a.inf", "1")})}}, kInvalid},
      {"an unsafe name", {{"folder", false}, {"files", files({file("../a.dst", "1")})}}, kInvalid},
      {"a companion of another kind",
       {{"folder", false}, {"files", files({file("a.exp", "1", {sidecar("txt", "x")})})}},
       kInvalid},
      {"an empty companion extension",
       {{"folder", false}, {"files", files({file("a.exp", "1", {sidecar("", "x")})})}},
       kInvalid},
      {"cancelled", {{"folder", false}, {"files", files({file("a.dst", "1")})}}, nullptr},
      {"cancelled folder", {{"folder", true}, {"files", files({file("a.dst", "1")})}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a cancelled dialog, so a bad input that slipped through the checks would
    // answer null where kInvalid is expected.
    dialogs.answers = {std::nullopt};
    auto reply = call("desktop_machine_export", c.args);
    if (c.error) {
      expect_error(reply, c.error);
    } else {
      ASSERT_TRUE(reply);
      EXPECT_TRUE(reply->json().is_null());
    }
    EXPECT_EQ(listing(staging()), std::vector<std::string>{});
  }
  EXPECT_EQ(listing(out()), std::vector<std::string>{});

  // A failing copy answers its code; the staging folder still goes.
  util::set_fault_hook([](util::WriteStep step) {
    // The count fits one file without companions: rename 1 puts it into staging, rename 2 puts it
    // at a.dst and fails. Another file or companion in this export would move the fault to a
    // different step.
    static int renames = 0;  // staging renames once, the copy is the second
    return step == util::WriteStep::rename && ++renames == 2 ? util::Fault::fail : util::Fault::none;
  });
  dialogs.answers = {out() / "a.dst"};
  expect_error(call("desktop_machine_export", {{"folder", false}, {"files", files({file("a.dst", "1")})}}),
               "documents.io");
  EXPECT_EQ(listing(out()), std::vector<std::string>{});
  EXPECT_EQ(listing(staging()), std::vector<std::string>{});

  // Without a cache folder nothing can be staged.
  ::setenv("XDG_CACHE_HOME", "relative", 1);
  ::unsetenv("HOME");
  // The XDG rules ignore a relative cache path, and without HOME there is no default to fall back
  // on. No answer is queued, so a dialog opened first would count as cancelled and answer null
  // instead of the error.
  expect_error(call("desktop_machine_export", {{"folder", false}, {"files", files({file("a.dst", "1")})}}), kInvalid);
}

TEST_F(Exports, MachineExportPublishIsRefused) {
  // The argument is supplied so that the reply is the command's own refusal and not a complaint
  // about a missing key.
  expect_error(call("machine_export_publish", {{"operationId", "x"}}), kInvalid);
}

// --- printing, with a recording lpr first on PATH --------------------------

class Printing : public Exports {
 protected:
  void SetUp() override {
    // Has to run first: it sets root and empties it, which would otherwise wipe out the script
    // written below.
    Exports::SetUp();
    fs::create_directories(root / "bin");
    // Records its arguments, the mode of the file's folder and the file, then
    // waits for the test to open the gate, so the test sees the folder while
    // lpr runs.
    write(root / "bin" / "lpr",
          "#!/bin/sh\n"
          "rec=\"" +
              (root / "record").string() +
              "\"\n"
              "printf '%s\\n' \"$#\" \"$1\" > \"$rec.args\"\n"
              "stat -c %a \"$(dirname \"$1\")\" > \"$rec.mode\"\n"
              "cat \"$1\" > \"$rec.pdf\"\n"
              "i=0; while [ ! -e \"$rec.gate\" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n");
    // A file made by a stream has no execute permission, and without it the script could not be
    // started as lpr.
    fs::permissions(root / "bin" / "lpr", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The script's folder goes in front so that it is found before a real lpr; the rest of PATH
    // stays because the script itself needs stat, dirname, cat and sleep.
    save_env("PATH", (root / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
  }

  // Polls up to 200 times, 25 ms apart, so it gives up after about 5 seconds but returns as soon
  // as the condition holds.
  static bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 200; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
};

TEST_F(Printing, PrintStartsLprOnAPrivateCopyAndCleansUpAfterIt) {
  auto reply = call("print_file", {{"name", "sheet.PDF"}, {"data", bytes(kPdf)}});
  ASSERT_TRUE(reply) << reply.error().code;
  EXPECT_TRUE(reply->json().is_null());
  // The command answered while lpr still runs.
  ASSERT_TRUE(eventually([&] { return fs::exists(root / "record.pdf") && read(root / "record.pdf") == kPdf; }));
  // The script writes the arguments, then the mode, then the PDF copy. Having waited for the
  // complete copy, the test can read the other two records without waiting again.
  std::string args = read(root / "record.args");
  // The record holds the argument count and the path, one per line. For "1\n/a\n" the newlines are
  // at 1 and 4, so the cut starts at 2, is 4 - 1 - 1 = 2 long and gives "/a".
  const fs::path printed = args.substr(args.find('\n') + 1, args.rfind('\n') - args.find('\n') - 1);
  EXPECT_EQ(args.substr(0, 2), "1\n");
  EXPECT_EQ(printed.filename(), "sheet.PDF");
  EXPECT_EQ(printed.parent_path().parent_path(), root / "tmp");
  EXPECT_TRUE(printed.parent_path().filename().string().starts_with("tessaline-print-"));
  EXPECT_EQ(read(root / "record.mode"), "700\n");
  // Meaningful only while the gate is shut: lpr is still running, so its file must not have been
  // removed yet.
  EXPECT_TRUE(fs::exists(printed));

  // Lets the script end, and only then may the folder go. Without the gate the script stops by
  // itself after 100 waits of 0.05 s, about 5 seconds, so a failed test leaves no process hanging.
  write(root / "record.gate", "");
  EXPECT_TRUE(eventually([&] { return !fs::exists(printed.parent_path()); }));
}

TEST_F(Printing, PrintRefusalsAndAMissingLpr) {
  // In turn: a signature without its dash, a wrong extension, a name that leaves the folder, and a
  // signature without its percent sign.
  for (const auto& [name, data] : std::vector<std::pair<std::string, std::string>>{
           {"sheet.pdf", "%PDF"}, {"sheet.txt", kPdf}, {"../sheet.pdf", kPdf}, {"sheet.pdf", "PDF-1.4"}}) {
    SCOPED_TRACE(name + " " + data);
    expect_error(call("print_file", {{"name", name}, {"data", bytes(data)}}), kInvalid);
  }
  ::setenv("PATH", (root / "out").string().c_str(), 1);
  // PATH now names only an empty folder, so starting lpr fails and the system's own message is the
  // error code. SetUp saved PATH already, so TearDown restores it.
  expect_error(call("print_file", {{"name", "sheet.pdf"}, {"data", bytes(kPdf)}}), "No such file or directory");
  EXPECT_EQ(listing(root / "tmp"), std::vector<std::string>{});
  // The listing skips empty folders, so this second check is what proves that the private print
  // folder itself is gone.
  EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

}  // namespace
}  // namespace publication
