/*
 * Turns a call into a reply: it looks up the command, decodes its arguments and runs the
 * registered body under a guard. dispatch takes the executor from the command table and schedules
 * a job there, the job calls run, and run calls the handler built by bind_body, which for a body
 * with parameters goes through Arguments::parse and the Decode conversions first. Registration
 * mistakes abort the process, whereas bad arguments and exceptions from a body come back as error
 * replies. The Router receives a filled registry and only reads it, through const methods.
 */
#include "app/commands/router.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <spdlog/spdlog.h>

#include "app/commands/byte_envelope.h"
#include "app/commands/command_table.h"

namespace commands {

std::optional<std::string> Call::header(std::string_view name) const {
  auto it = headers.find(std::string(name));
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Decode<std::string>::from(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

std::optional<bool> Decode<bool>::from(const Json& v) {
  if (!v.is_boolean()) return std::nullopt;
  return v.get<bool>();
}

std::optional<std::uint64_t> Decode<std::uint64_t>::from(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // A non-negative value can also be stored as signed, for instance Json(5) built from an int. The
  // unsigned test comes first because a value above the int64 range would turn negative in this
  // cast.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

std::optional<Bytes> Decode<Bytes>::from(const Json& v) {
  if (v.is_binary()) return Bytes(v.get_binary().begin(), v.get_binary().end());
  if (!v.is_array()) return std::nullopt;
  Bytes out;
  out.reserve(v.size());
  for (const Json& item : v) {
    auto n = Decode<std::uint64_t>::from(item);
    // One bad item refuses the whole array: 256 is rejected and not cut down to 0.
    if (!n || *n > 255) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(*n));
  }
  return out;
}

namespace {
// A member of an argument object, decoded; nullopt when missing or mistyped.
template <typename T>
std::optional<T> member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return Decode<T>::from(*it);
}
}  // namespace

std::optional<Sidecar> Decode<Sidecar>::from(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  auto ext = member<std::string>(v, "ext");
  auto data = member<Bytes>(v, "data");
  if (!ext || !data) return std::nullopt;
  return Sidecar{std::move(*ext), std::move(*data)};
}

std::optional<NamedFile> Decode<NamedFile>::from(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  auto name = member<std::string>(v, "name");
  auto data = member<Bytes>(v, "data");
  if (!name || !data) return std::nullopt;
  NamedFile file{std::move(*name), std::move(*data), std::nullopt};
  auto it = v.find("sidecars");
  // Null counts as missing, while an empty array gives a present but empty list.
  if (it != v.end() && !it->is_null()) {
    auto sidecars = Decode<std::vector<Sidecar>>::from(*it);
    if (!sidecars) return std::nullopt;
    file.sidecars = std::move(*sidecars);
  }
  return file;
}

Error decoding_error(std::string_view command, std::string_view key, std::string_view problem) {
  std::string text = "invalid arguments for command ";
  text.append(command).append(": ");
  if (!key.empty()) text.append("key ").append(key).append(" ");
  text.append(problem);
  return fail(std::move(text));
}

Result<Arguments> Arguments::parse(const Call& call) {
  if (call.body.empty()) return Arguments(Json::object());
  // The prefix match also accepts a type followed by parameters. An empty body never gets here, so
  // it gives {} even under the envelope type.
  if (call.content_type.starts_with(kEnvelopeContentType)) {
    auto opened = open_envelope(call.body);
    if (!opened) return decoding_error(call.name, "", opened.error().code);
    return Arguments(std::move(*opened));
  }
  // With exceptions turned off by the last argument, bad text comes back as a discarded value.
  Json parsed = Json::parse(call.body.begin(), call.body.end(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object())
    return decoding_error(call.name, "", "the arguments must be a JSON object");
  return Arguments(std::move(parsed));
}

namespace {
[[noreturn]] void registration_error(std::string_view name, const char* problem) {
  std::fprintf(stderr, "command registration: %.*s %s\n", static_cast<int>(name.size()), name.data(), problem);
  std::abort();
}
}  // namespace

void check_key_count(std::string_view name, std::size_t keys, std::size_t params) {
  if (keys != params) registration_error(name, "has a different number of keys than body parameters");
}

void Registry::insert(std::string_view name, Handler handler, std::string fault) {
  // By now bind_body has already checked the key count, so a mismatch there is reported before a
  // wrong name.
  if (!runs_of(name)) registration_error(name, "is not in the command table");
  if (entries_.contains(name)) registration_error(name, "is registered twice");
  entries_.emplace(std::string(name), Entry{std::move(handler), std::move(fault)});
}

const Handler* Registry::find(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second.handler;
}

const std::string& Registry::fault_of(std::string_view name) const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string kDefault = "command.failed";
  auto it = entries_.find(name);
  return it == entries_.end() ? kDefault : it->second.fault;
}

namespace {
// Logging must not let a second exception escape the guard.
void log_fault(const std::string& command, const char* what) noexcept {
  try {
    spdlog::error("command {} failed with an exception: {}", command, what);
  } catch (...) {
  }
}
}  // namespace

Router::Router(Registry registry, Schedule schedule) : registry_(std::move(registry)), schedule_(std::move(schedule)) {}

bool Router::dispatch(Call call, Respond respond) const {
  auto runs = runs_of(call.name);
  if (!runs) return false;
  // The job holds `this`, so the Router must stay alive and in place until scheduled jobs have
  // run; the call and the callback move into the job.
  schedule_(*runs, [this, call = std::move(call), respond = std::move(respond)]() { respond(run(call)); });
  return true;
}

Reply Router::run(const Call& call) const noexcept {
  const Handler* handler = registry_.find(call.name);
  if (!handler) return fail("unavailable");
  try {
    Reply reply = (*handler)(call);
    if (!reply && !reply.error().detail.empty())
      spdlog::info("command {} failed: {} ({})", call.name, reply.error().code, reply.error().detail);
    return reply;
  } catch (const std::exception& e) {
    log_fault(call.name, e.what());
  } catch (...) {
    log_fault(call.name, "a non-standard exception");
  }
  // Reached only after an exception: its text went to the log, and the page gets the registered
  // fault.
  return fail(registry_.fault_of(call.name));
}

}  // namespace commands
