// Errors as values for the engine and the native half.
//
// Engine code does not throw (emscripten's default build cannot catch), so
// every fallible function returns a Result: a value, or an Error with a short
// code and a human-readable detail.
//
//   Result<int> parseCount(std::string_view s);
//   auto r = parseCount("12");
//   if (!r) return r.error();
//   use(*r);
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace engine {

struct Error {
  std::string code;    // short ASCII code, e.g. "format.truncated"
  std::string detail;  // plain English, for logs and developers
};

// E is the error type; engine code other than the compile uses Error.
template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(E error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const { return std::get<E>(state_); }

 private:
  std::variant<T, E> state_;
};

// A Result that carries no value on success.
struct Ok {};
using Status = Result<Ok>;

inline Error makeError(std::string code, std::string detail) { return Error{std::move(code), std::move(detail)}; }

}  // namespace engine
