/*
 * Turns JSON text into a value through nlohmann's SAX events and reads typed members from the
 * result. StrictBuilder keeps a stack of the open containers and puts each new value into the top
 * one, under the last key if that is an object. A callback that returns false stops the parse, and
 * parse then gives nullopt. The helpers report a missing or mistyped member through an empty
 * result.
 */
#include "lan-transfer/strict_json.h"

#include <vector>

namespace lan_transfer::strict_json {
namespace {

// Builds the value like nlohmann's own DOM parser, with the three refusals.
class StrictBuilder : public nlohmann::json_sax<Json> {
 public:
  Json root;

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  // JSON text has no binary values, but the interface requires the method.
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& k) override {
    Json& object = *stack_.back();
    // Checked at the name, before its value is read, so the first value is never overwritten.
    if (object.contains(k)) return false;
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Places a value into the current container (or as the root); returns the
  // address it now has.
  Json* place(Json value) {
    if (stack_.empty()) {
      root = std::move(value);
      return &root;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }
  bool put(Json value) {
    place(std::move(value));
    return true;
  }
  bool open(Json container) {
    // With 128 containers open the next one is refused. Scalars do not count towards the depth.
    if (static_cast<int>(stack_.size()) >= kMaxDepth) return false;
    // These pointers lead into their parents' storage, which may move when a parent grows. They
    // hold because a parent gets no new element until its open child is closed and popped.
    stack_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  std::vector<Json*> stack_;
  // One key is enough for all levels: a nested object is placed under its name on opening, before
  // its own keys overwrite this.
  std::string key_;
};

}  // namespace

std::optional<Json> parse(std::string_view text) {
  StrictBuilder builder;
  // strict: only white space may follow the value.
  if (!Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, true)) return std::nullopt;
  return std::move(builder.root);
}

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool only_members(const Json& object, std::initializer_list<std::string_view> allowed) {
  for (const auto& item : object.items()) {
    bool known = false;
    for (std::string_view name : allowed) known = known || item.key() == name;
    if (!known) return false;
  }
  return true;
}

std::optional<std::string> string_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::uint64_t> unsigned_member(const Json& object, std::string_view key, std::uint64_t max) {
  const Json* value = member(object, key);
  // The parser stores -1 as signed and 1.0 as floating point, so both fail here. So does an
  // integer too large for 64 bits, which it stores as floating point.
  if (value == nullptr || !value->is_number_unsigned()) return std::nullopt;
  const auto n = value->get<std::uint64_t>();
  if (n > max) return std::nullopt;
  return n;
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, cp = c & 0x07;
    } else {
      // Continuation bytes cannot start a character, C0 and C1 could begin only overlong forms,
      // and F5 upwards would exceed U+10FFFF.
      return false;
    }
    // The character needs extra + 1 bytes. E2 82 at the end of the text leaves 2 with extra 2, so
    // it is refused before the loop reads past the end.
    if (n - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and code points above U+10FFFF.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace lan_transfer::strict_json
