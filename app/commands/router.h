// The command router: where every named command of the page arrives.
//
// The page calls a command with a fetch POST to ipc://localhost/<name>; the
// shell turns that request into a Call and hands it to the router. The router
// knows the fixed command table (command_table.h): a name outside it is "not
// handled" (the shell answers 404); every name inside it is taken over and
// always answered, with the body's result or its error, "unavailable" while
// no body is registered for it.
//
// Writing a command body. A body is a function that takes the Call first and
// then one decoded value per argument key, and returns Result<Answer>:
//
//   // app/documents_folder/commands.cpp
//   #include "app/commands/router.h"
//   namespace documents_folder {
//   void register_commands(commands::Registry& registry) {
//     registry.add("rename_known_file", {"path", "newName"},
//                  [](const commands::Call&, std::string path, std::string newName)
//                      -> commands::Reply {
//                    auto renamed = rename_known_file(path, newName);
//                    if (!renamed) return renamed.error();  // its text reaches the page
//                    return commands::Answer(*renamed);      // a JSON value
//                  });
//   }
//   }  // then add one line to app/commands/registrations.cpp
//
// Where a body runs (the router's thread, the task executor or the blocking
// pool) is fixed by the command table, not by the registration. The router
// decodes every argument before the body runs: a missing required key or a
// value of the wrong JSON type rejects the call with a decoding error that
// names the command and the key, and the body never starts. Optional keys
// (std::optional<T>) that are missing or null give std::nullopt; unknown keys
// are ignored. Argument types and the JSON they accept:
//
//   std::string                  string
//   bool                         true / false
//   std::uint64_t                non-negative integer
//   Bytes                        array of integers 0..255, or a byte reference
//                                of a binary envelope (byte_envelope.h)
//   Json                         any JSON value (a request or payload object)
//   NamedFile, Sidecar           {name, data, sidecars?}, {ext, data}
//   std::vector<T>               array of T
//   std::optional<T>             T, missing or null
//
// A module adds an argument type of its own by specialising commands::Decode
// (see the primary template below), e.g. a document kind read from its name.
//
// Answers: Answer(json) sends JSON (Answer(nullptr) is null), Answer(RawBytes{..})
// sends the bytes themselves; an Error sends its code as the rejection text,
// unchanged. A body that throws, or a decoding failure, never kills the
// router's thread: one guard turns it into an error answer (the registration's
// fault text, "command.failed" by default).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/result.h"

namespace commands {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;
using engine::Error;
using engine::Result;

// Where a command's body runs (the command table's "runs" column).
enum class Runs {
  router,    // on the router's thread, one call after the other; quick work only
  task,      // on the task executor, several at a time; may wait for dialogs or the network
  blocking,  // on the blocking pool, several at a time; file, crypto and keychain work
};

// One command call as the shell delivers it.
struct Call {
  std::string name;                            // the command, exactly as the page spelled it
  std::string window = "main";                 // label of the calling window
  std::string content_type;                    // the request's Content-Type, lower case
  std::map<std::string, std::string> headers;  // request headers, names in lower case
  Bytes body;                                  // the request body as received

  // The value of a request header (name in lower case), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

// Bytes sent as they are, without JSON (the page receives a byte array).
struct RawBytes {
  Bytes data;
};

// A command's successful answer: a JSON value or raw bytes.
class Answer {
 public:
  Answer(Json value) : value_(std::move(value)) {}
  Answer(RawBytes bytes) : value_(std::move(bytes)) {}

  bool is_raw() const { return std::holds_alternative<RawBytes>(value_); }
  const Json& json() const { return std::get<Json>(value_); }
  const Bytes& raw() const { return std::get<RawBytes>(value_).data; }
  Bytes& raw() { return std::get<RawBytes>(value_).data; }

 private:
  std::variant<Json, RawBytes> value_;
};

// What a body returns and the shell sends: an answer, or the error text in
// Error::code (Error::detail goes to the log only).
using Reply = Result<Answer>;

// The reply of a body's result: its value as JSON, or its error.
template <typename T>
Reply json_reply(Result<T> result) {
  if (!result) return result.error();
  return Answer(Json(std::move(*result)));
}

// An error answer whose text is `text` (an error code such as "documents.io",
// a fixed phrase, or the operating system's error text).
inline Error fail(std::string text, std::string detail = {}) { return Error{std::move(text), std::move(detail)}; }

// A file to write and its companions, as the page sends them.
struct Sidecar {
  std::string ext;  // the companion's extension, without dot
  Bytes data;
};
struct NamedFile {
  std::string name;
  Bytes data;
  std::optional<std::vector<Sidecar>> sidecars;
};

// Decode<T>::from(value) converts one argument's JSON value, or answers
// nullopt when the value has the wrong type. Specialise it for new types;
// `expected` names the type in decoding errors.
template <typename T>
struct Decode;

template <>
struct Decode<std::string> {
  static constexpr const char* expected = "a string";
  static std::optional<std::string> from(const Json& v);
};
template <>
struct Decode<bool> {
  static constexpr const char* expected = "true or false";
  static std::optional<bool> from(const Json& v);
};
template <>
struct Decode<std::uint64_t> {
  static constexpr const char* expected = "a non-negative integer";
  static std::optional<std::uint64_t> from(const Json& v);
};
template <>
struct Decode<Bytes> {
  static constexpr const char* expected = "an array of numbers 0 to 255";
  static std::optional<Bytes> from(const Json& v);
};
template <>
struct Decode<Json> {
  static constexpr const char* expected = "a JSON value";
  static std::optional<Json> from(const Json& v) { return v; }
};
template <>
struct Decode<Sidecar> {
  static constexpr const char* expected = "a companion {ext, data}";
  static std::optional<Sidecar> from(const Json& v);
};
template <>
struct Decode<NamedFile> {
  static constexpr const char* expected = "a file {name, data, sidecars}";
  static std::optional<NamedFile> from(const Json& v);
};
template <typename T>
struct Decode<std::vector<T>> {
  static constexpr const char* expected = "an array";
  static std::optional<std::vector<T>> from(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<T> out;
    out.reserve(v.size());
    for (const Json& item : v) {
      auto decoded = Decode<T>::from(item);
      if (!decoded) return std::nullopt;
      out.push_back(std::move(*decoded));
    }
    return out;
  }
};
template <typename T>
struct Decode<std::optional<T>> {
  static constexpr const char* expected = Decode<T>::expected;
  // Only called for a present, non-null value.
  static std::optional<std::optional<T>> from(const Json& v) {
    auto decoded = Decode<T>::from(v);
    if (!decoded) return std::nullopt;
    return std::optional<T>(std::move(*decoded));
  }
};

// The arguments object of a call, parsed once.
class Arguments {
 public:
  // Parses the call's body as a JSON object; an empty body counts as {}.
  static Result<Arguments> parse(const Call& call);

  // Reads `key` as T. A missing or null key is an error unless T is optional.
  template <typename T>
  Result<T> get(std::string_view command, std::string_view key) const;

 private:
  explicit Arguments(Json object) : object_(std::move(object)) {}
  Json object_;
};

// The decoding error the page sees, naming the command and the key.
Error decoding_error(std::string_view command, std::string_view key, std::string_view problem);

namespace internal {
template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

template <typename F>
struct body_signature : body_signature<decltype(&F::operator())> {};
template <typename C, typename R, typename... A>
struct body_signature<R (C::*)(const Call&, A...) const> {
  using args = std::tuple<std::decay_t<A>...>;
};
template <typename R, typename... A>
struct body_signature<R (*)(const Call&, A...)> {
  using args = std::tuple<std::decay_t<A>...>;
};
}  // namespace internal

template <typename T>
Result<T> Arguments::get(std::string_view command, std::string_view key) const {
  auto it = object_.find(key);
  bool absent = it == object_.end() || it->is_null();
  if constexpr (internal::is_optional<T>::value) {
    if (absent) return T(std::nullopt);
  } else {
    if (absent) return decoding_error(command, key, "is missing");
  }
  auto decoded = Decode<T>::from(*it);
  if (!decoded) return decoding_error(command, key, std::string("must be ") + Decode<T>::expected);
  return std::move(*decoded);
}

// The type-erased form of a registered body: decodes and runs it.
using Handler = std::function<Reply(const Call&)>;

// Where command modules register their bodies (one registration function per
// module, called from registrations.cpp).
class Registry {
 public:
  // Registers the body of `name` with one argument key per body parameter
  // after the Call. `fault` is answered when the body throws. Registering a
  // name outside the command table, twice, or with a key count that does not
  // match the body is a programming error and ends the program at start-up.
  template <typename F>
  void add(std::string_view name, std::initializer_list<std::string_view> keys, F body,
           std::string fault = "command.failed");

  // The registered handler of `name`, or nullptr.
  const Handler* find(std::string_view name) const;
  // The fault text answered when the body of `name` throws.
  const std::string& fault_of(std::string_view name) const;

 private:
  struct Entry {
    Handler handler;
    std::string fault;
  };
  void insert(std::string_view name, Handler handler, std::string fault);
  std::map<std::string, Entry, std::less<>> entries_;
};

// Checks a body's key count against its parameters; a mismatch is a
// programming error and ends the program.
void check_key_count(std::string_view name, std::size_t keys, std::size_t params);

// The handler that decodes the arguments under `keys` (one per body parameter
// after the Call, in order) and then runs `body`; a decoding error names
// `name` and the key, and the body does not run.
template <typename F>
Handler bind_body(std::string_view name, std::initializer_list<std::string_view> keys, F body) {
  using Params = typename internal::body_signature<F>::args;
  constexpr std::size_t param_count = std::tuple_size_v<Params>;
  check_key_count(name, keys.size(), param_count);
  std::vector<std::string> key_list(keys.begin(), keys.end());
  return [command = std::string(name), key_list, body = std::move(body)](const Call& call) -> Reply {
    if constexpr (param_count == 0) {
      return body(call);
    } else {
      auto args = Arguments::parse(call);
      if (!args) return args.error();
      std::optional<Error> failure;
      // Decode every argument in key order before the body runs.
      auto decode = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::tuple<std::optional<std::tuple_element_t<I, Params>>...>{[&]() {
          using T = std::tuple_element_t<I, Params>;
          std::optional<T> out;
          if (failure) return out;
          auto value = args->template get<T>(command, key_list[I]);
          if (!value) failure = value.error();
          else out.emplace(std::move(*value));
          return out;
        }()...};
      };
      auto decoded = decode(std::make_index_sequence<param_count>{});
      if (failure) return *failure;
      return std::apply([&](auto&... v) { return body(call, std::move(*v)...); }, decoded);
    }
  };
}

template <typename F>
void Registry::add(std::string_view name, std::initializer_list<std::string_view> keys, F body, std::string fault) {
  insert(name, bind_body(name, keys, std::move(body)), std::move(fault));
}

// The router over the command table and a registry of bodies.
class Router {
 public:
  // Sends the reply of one call; the shell's, called on any thread.
  using Respond = std::function<void(Reply)>;
  // Runs a job on the executor of a command's runs column.
  using Schedule = std::function<void(Runs, std::function<void()>)>;

  Router(Registry registry, Schedule schedule);

  // Takes a call over: false when the name is outside the command table (not
  // handled, `respond` is not called); otherwise true, and `respond` is called
  // exactly once, later, from the executor the table names.
  bool dispatch(Call call, Respond respond) const;

  // Runs one call's handler under the guard, on the calling thread: the
  // body's reply, "unavailable" without a body, or the fault text when it
  // throws. Never throws.
  Reply run(const Call& call) const noexcept;

 private:
  Registry registry_;
  Schedule schedule_;
};

}  // namespace commands
