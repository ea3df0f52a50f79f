#include "app/util/json_syntax.h"

#include <charconv>
#include <cstdint>
#include <system_error>
#include <vector>

#include "app/util/utf8.h"

namespace util {
namespace {

using Byte = unsigned char;

bool is_space(Byte c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool is_digit(Byte c) { return c >= '0' && c <= '9'; }

// Exponents are read up to this value; any larger one means the same here.
constexpr std::int64_t kExponentCap = std::int64_t{1} << 40;

int hex_value(Byte c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A cursor over the text with one reader per token; each answers false on
// the first byte that breaks the grammar.
class Checker {
 public:
  explicit Checker(std::string_view text) : p_(reinterpret_cast<const Byte*>(text.data())), end_(p_ + text.size()) {}

  bool document() {
    if (p_ < end_ && *p_ == 0xEF) {
      if (end_ - p_ < 3 || p_[1] != 0xBB || p_[2] != 0xBF) return false;
      p_ += 3;
    }
    // The containers open around the cursor: '{' or '['.
    std::vector<Byte> open;
    bool member_next = false;  // a member name, not a value, comes next
    for (;;) {
      skip_space();
      if (member_next) {
        if (!at('"') || !string()) return false;
        skip_space();
        if (!at(':')) return false;
        ++p_;
        skip_space();
        member_next = false;
      }
      if (p_ == end_) return false;
      const Byte c = *p_;
      if (c == '{' || c == '[') {
        ++p_;
        skip_space();
        if (at(c == '{' ? '}' : ']')) ++p_;
        else {
          open.push_back(c);
          member_next = c == '{';
          continue;
        }
      } else if (!scalar()) {
        return false;
      }
      // After a value: a comma, the end of its containers, or of the text.
      for (;;) {
        skip_space();
        if (open.empty()) return p_ == end_;
        if (p_ == end_) return false;
        const Byte next = *p_++;
        if (next == ',') {
          member_next = open.back() == '{';
          break;
        }
        if (next != (open.back() == '{' ? '}' : ']')) return false;
        open.pop_back();
      }
    }
  }

 private:
  bool at(Byte c) const { return p_ < end_ && *p_ == c; }

  void skip_space() {
    while (p_ < end_ && is_space(*p_)) ++p_;
  }

  bool scalar() {
    switch (*p_) {
      case '"':
        return string();
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        return number();
    }
  }

  bool word(std::string_view w) {
    if (static_cast<std::size_t>(end_ - p_) < w.size()) return false;
    for (const char c : w)
      if (*p_++ != static_cast<Byte>(c)) return false;
    return true;
  }

  bool digits() {
    if (p_ == end_ || !is_digit(*p_)) return false;
    while (p_ < end_ && is_digit(*p_)) ++p_;
    return true;
  }

  // A number in the grammar's form whose value is finite as a double: the
  // full parser refuses one beyond the largest double (about 1.8e308).
  bool number() {
    const Byte* const start = p_;
    if (at('-')) ++p_;
    const Byte* const integer = p_;
    if (at('0')) ++p_;
    else if (!digits()) return false;
    const std::int64_t integer_digits = *integer == '0' ? 0 : p_ - integer;
    if (at('.')) {
      ++p_;
      if (!digits()) return false;
    }
    std::int64_t exponent = 0;
    if (at('e') || at('E')) {
      ++p_;
      const bool negative = at('-');
      if (at('+') || at('-')) ++p_;
      if (p_ == end_ || !is_digit(*p_)) return false;
      for (; p_ < end_ && is_digit(*p_); ++p_) {
        if (exponent < kExponentCap) exponent = exponent * 10 + (*p_ - '0');
      }
      if (negative) exponent = -exponent;
    }
    // Below 10^(integer digits + exponent): at most 10^308 is always finite.
    if (integer_digits + exponent <= 308) return true;
    return finite(start, integer_digits, exponent);
  }

  // The rare number that may lie beyond the largest double, converted.
  bool finite(const Byte* start, std::int64_t integer_digits, std::int64_t exponent) const {
    double value = 0;
    const auto [end, problem] =
        std::from_chars(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(p_), value);
    if (problem != std::errc::result_out_of_range) return true;
    // Out of range is too large or too small: only the first is refused. The
    // first significant digit stands at 10^(integer digits - 1 + exponent),
    // or below the point after as many zeros as follow it there.
    if (integer_digits > 0) return integer_digits - 1 + exponent < 0;
    const Byte* digit = start;
    while (digit < p_ && *digit != '.') ++digit;
    std::int64_t zeros = 0;
    for (++digit; digit < p_ && *digit == '0'; ++digit) ++zeros;
    return exponent - zeros - 1 < 0;
  }

  // Four hexadecimal digits after "\u"; -1 when they are not.
  int code_unit() {
    if (end_ - p_ < 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(*p_++);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  }

  bool escape() {
    if (++p_ == end_) return false;
    const Byte c = *p_++;
    if (c != 'u') {
      return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't';
    }
    const int unit = code_unit();
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    // A high surrogate needs its low one at once.
    if (!at('\\') || end_ - p_ < 2 || p_[1] != 'u') return false;
    p_ += 2;
    const int low = code_unit();
    return low >= 0xDC00 && low <= 0xDFFF;
  }

  bool string() {
    ++p_;
    for (;;) {
      // Plain ASCII is most of any document: it is passed over in one loop.
      while (p_ < end_ && *p_ >= 0x20 && *p_ < 0x80 && *p_ != '"' && *p_ != '\\') ++p_;
      if (p_ == end_) return false;
      const Byte c = *p_;
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (!escape()) return false;
        continue;
      }
      if (c < 0x20) return false;
      const std::size_t length = utf8_sequence_length(p_, end_);
      if (length == 0) return false;
      p_ += length;
    }
  }

  const Byte* p_;
  const Byte* end_;
};

}  // namespace

bool json_syntax_valid(std::string_view text) { return Checker(text).document(); }

}  // namespace util
