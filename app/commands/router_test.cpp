/*
 * Exercises the router through small registries built for each test. A call travels as a name and
 * body bytes into dispatch, which passes a job and its Runs value to the harness's scheduler; the
 * job decodes the arguments, runs the registered lambda and hands the reply to a callback. The
 * tests check what may end that path early: an unlisted name, an unregistered command, arguments
 * that do not decode, and a body that fails or throws.
 */
#include "app/commands/router.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "app/commands/command_table.h"

namespace commands {
namespace {

// Runs every job at once, so a test sees the reply when dispatch returns.
struct Harness {
  // The scheduler captures `this`, so the harness has to stay where it was built; a copy or move
  // would leave the router writing into the old object.
  explicit Harness(Registry registry)
      : router(std::move(registry), [this](Runs runs, std::function<void()> job) {
          scheduled.push_back(runs);
          job();
        }) {}

  // The reply of one call, or nullopt when the router did not handle it.
  std::optional<Reply> call(std::string name, std::string body = "") {
    // The callback below writes this local by reference, which works only because the scheduler
    // runs the job before dispatch returns.
    std::optional<Reply> reply;
    Call c;
    c.name = std::move(name);
    c.body = Bytes(body.begin(), body.end());
    bool handled = router.dispatch(std::move(c), [&](Reply r) { reply.emplace(std::move(r)); });
    EXPECT_EQ(handled, reply.has_value());
    return reply;
  }

  // Declared before the router, so it is built first and destroyed last while the router's
  // scheduler refers to it.
  std::vector<Runs> scheduled;
  Router router;
};

// Gives a missing reply and a successful one the same marker, so comparing with an expected code
// fails with readable text instead of reading an absent error.
std::string error_of(const std::optional<Reply>& reply) {
  if (!reply || *reply) return "<no error>";
  return (*reply).error().code;
}

TEST(CommandTable, HoldsSixtyFourDistinctNames) {
  // A set drops repeats, so 64 rows with one name used twice would count 63.
  std::set<std::string_view> names;
  for (const CommandSpec& spec : command_table()) names.insert(spec.name);
  EXPECT_EQ(names.size(), 64u);
  EXPECT_EQ(runs_of("opened_files"), Runs::router);
  EXPECT_EQ(runs_of("export_file"), Runs::task);
  EXPECT_EQ(runs_of("document_prepare"), Runs::blocking);
  EXPECT_EQ(runs_of("Opened_files"), std::nullopt);
  EXPECT_EQ(runs_of("write_known_file"), std::nullopt);
}

// With nothing registered, a table name is still handled and answers "unavailable", while other
// names make dispatch return false and leave no reply.
TEST(Router, AnswersEveryTableNameAndOnlyThose) {
  Harness h{Registry{}};
  EXPECT_FALSE(h.call("Opened_files").has_value());
  EXPECT_FALSE(h.call("write_known_file").has_value());
  EXPECT_FALSE(h.call("").has_value());
  for (const CommandSpec& spec : command_table()) {
    SCOPED_TRACE(std::string(spec.name));
    EXPECT_EQ(error_of(h.call(std::string(spec.name))), "unavailable");
    EXPECT_EQ(h.scheduled.back(), spec.runs);
  }
}

// A body over every argument type, answering what it decoded.
Registry typed_registry(int* runs) {
  // Keys pair by position with the lambda parameters after the Call, and the parameter types
  // decide the decoding. `runs` must outlive the registry, since each lambda keeps the pointer.
  Registry r;
  r.add("export_file", {"defaultName", "data", "sidecars"},
        [runs](const Call&, std::string name, Bytes data, std::optional<std::vector<Sidecar>> sidecars) -> Reply {
          ++*runs;
          // Json() is null, so an absent list answers null while a list of one answers 1.
          Json out = {{"name", name}, {"size", data.size()}, {"sidecars", sidecars ? Json(sidecars->size()) : Json()}};
          return Answer(out);
        });
  r.add(
      "recovery_write", {"slot", "token", "revision", "text"},
      [runs](const Call&, std::string, std::string, std::uint64_t revision, std::optional<std::string> text) -> Reply {
        ++*runs;
        return Answer(Json{{"revision", revision}, {"text", text ? Json(*text) : Json()}});
      });
  r.add("handoff_configure", {"enabled", "visible"},
        [runs](const Call&, std::optional<bool> enabled, bool visible) -> Reply {
          ++*runs;
          return Answer(Json{{"enabled", enabled ? Json(*enabled) : Json()}, {"visible", visible}});
        });
  r.add("desktop_machine_export", {"folder", "files"},
        [runs](const Call&, bool, std::vector<NamedFile> files) -> Reply {
          ++*runs;
          return Answer(Json(files.size()));
        });
  return r;
}

TEST(Router, DecodesArgumentsBeforeTheBodyRuns) {
  struct Case {
    const char* name;
    const char* command;
    const char* body;
    const char* answer;  // JSON of the answer, or empty when a decoding error naming `key` is expected
    const char* key;
  };
  const Case cases[] = {
      {"all present", "export_file", R"({"defaultName":"a.pdf","data":[37,80],"sidecars":[{"ext":"inf","data":[]}]})",
       R"({"name":"a.pdf","sidecars":1,"size":2})", ""},
      {"optional missing", "export_file", R"({"defaultName":"a.pdf","data":[1]})",
       R"({"name":"a.pdf","sidecars":null,"size":1})", ""},
      {"unknown keys ignored", "export_file", R"({"defaultName":"a","data":[],"extra":5})",
       R"({"name":"a","sidecars":null,"size":0})", ""},
      {"data as a string", "export_file", R"({"defaultName":"a.pdf","data":"%PDF"})", "", "data"},
      {"byte above 255", "export_file", R"({"defaultName":"a.pdf","data":[256]})", "", "data"},
      {"negative byte", "export_file", R"({"defaultName":"a.pdf","data":[-1]})", "", "data"},
      {"fractional byte", "export_file", R"({"defaultName":"a.pdf","data":[1.5]})", "", "data"},
      {"required missing", "export_file", R"({"data":[]})", "", "defaultName"},
      {"required null", "export_file", R"({"defaultName":null,"data":[]})", "", "defaultName"},
      {"bad companion", "export_file", R"({"defaultName":"a","data":[],"sidecars":[{"ext":1,"data":[]}]})", "",
       "sidecars"},
      {"text null decodes", "recovery_write", R"({"slot":"s","token":"t","revision":3,"text":null})",
       R"({"revision":3,"text":null})", ""},
      {"text missing decodes", "recovery_write", R"({"slot":"s","token":"t","revision":3})",
       R"({"revision":3,"text":null})", ""},
      {"negative count", "recovery_write", R"({"slot":"s","token":"t","revision":-1})", "", "revision"},
      {"flag as a string", "handoff_configure", R"({"enabled":"yes","visible":true})", "", "enabled"},
      {"optional flag missing", "handoff_configure", R"({"visible":false})", R"({"enabled":null,"visible":false})", ""},
      {"files", "desktop_machine_export", R"({"folder":true,"files":[{"name":"a.dst","data":[1],"sidecars":[]}]})", "1",
       ""},
      {"file without data", "desktop_machine_export", R"({"folder":true,"files":[{"name":"a.dst"}]})", "", "files"},
      {"arguments not an object", "export_file", "[1,2]", "", ""},
      {"arguments not JSON", "export_file", "{", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh counter and registry for each case keep the expected count at exactly 1 or 0.
    int runs = 0;
    Harness h{typed_registry(&runs)};
    auto reply = h.call(c.command, c.body);
    ASSERT_TRUE(reply.has_value());
    // A non-empty answer marks a case that should decode; an empty string starts with its
    // terminator and selects the error branch.
    if (*c.answer) {
      ASSERT_TRUE(*reply) << reply->error().code;
      EXPECT_EQ((*reply)->json(), Json::parse(c.answer));
      EXPECT_EQ(runs, 1);
    } else {
      ASSERT_FALSE(*reply);
      const std::string& text = reply->error().code;
      EXPECT_NE(text.find(c.command), std::string::npos) << text;
      // For the two bodies that are no argument object the key is empty, and find("") gives 0, so
      // only the command name is really checked there.
      EXPECT_NE(text.find(c.key), std::string::npos) << text;
      // A decoding error must keep the body from running, so the command does not act on half its
      // arguments.
      EXPECT_EQ(runs, 0);
    }
  }
}

TEST(Router, PassesAnswersAndErrorsThrough) {
  Registry r;
  r.add("read_opened_file", {"path"}, [](const Call&, std::string path) -> Reply {
    if (path == "missing") return fail("No such file or directory", "logged only");
    if (path == "throw") throw std::runtime_error("boom");
    return Answer(RawBytes{{1, 2, 255}});
  });
  // An int is no std::exception, so this needs a catch for every type. The last argument replaces
  // "command.failed" as the code for a throwing body.
  r.add(
      "recovery_read", {"slot"}, [](const Call&, std::string) -> Reply { throw 42; }, "documents.io");
  Harness h{std::move(r)};

  auto bytes = h.call("read_opened_file", R"({"path":"a.kiv"})");
  ASSERT_TRUE(bytes && *bytes);
  ASSERT_TRUE((*bytes)->is_raw());
  EXPECT_EQ((*bytes)->raw(), (Bytes{1, 2, 255}));
  EXPECT_EQ(error_of(h.call("read_opened_file", R"({"path":"missing"})")), "No such file or directory");
  EXPECT_EQ(error_of(h.call("read_opened_file", R"({"path":"throw"})")), "command.failed");
  EXPECT_EQ(error_of(h.call("recovery_read", R"({"slot":"s"})")), "documents.io");
}

TEST(Router, RawRequestBodiesReachTheBody) {
  Registry r;
  // With no keys the body is left undecoded; 1000 bytes of value 7 are not JSON, so an attempt to
  // parse them would fail.
  r.add("film_chunk", {}, [](const Call& call) -> Reply {
    return Answer(Json{{"size", call.body.size()}, {"id", call.header("x-film-id").value_or("")}});
  });
  Harness h{std::move(r)};
  std::optional<Reply> reply;
  Call c;
  c.name = "film_chunk";
  c.headers = {{"x-film-id", "f1"}};
  c.body = Bytes(1000, 7);
  h.router.dispatch(std::move(c), [&](Reply rr) { reply.emplace(std::move(rr)); });
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ((*reply)->json(), (Json{{"size", 1000}, {"id", "f1"}}));
}

// A bad registration ends the process, so each one runs in a child process and its error output is
// matched. The second lambda takes one argument after the Call but lists no keys.
TEST(RegistryDeathTest, RefusesNamesOutsideTheTableAndKeyMismatches) {
  EXPECT_DEATH(
      {
        Registry r;
        r.add("write_known_file", {}, [](const Call&) -> Reply { return Answer(nullptr); });
      },
      "not in the command table");
  EXPECT_DEATH(
      {
        Registry r;
        r.add("read_opened_file", {}, [](const Call&, std::string) -> Reply { return Answer(nullptr); });
      },
      "number of keys");
}

}  // namespace
}  // namespace commands
