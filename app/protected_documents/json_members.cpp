/*
 * Finds the top-level members of a JSON object by walking its text, without a tree of values.
 * object_members has the whole text checked, then moves a Scanner from token to token and hands
 * out views, so the caller's text must outlive the members. replace_json_field sorts those views
 * by name, swaps one and joins them into a new string.
 */
#include "app/protected_documents/json_members.h"

#include <map>

#include <nlohmann/json.hpp>

#include "app/util/json_syntax.h"

namespace protected_documents {
namespace {

using Json = nlohmann::json;

engine::Error invalid(std::string detail) { return engine::Error{"documents.invalid", std::move(detail)}; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Walks text that the JSON check has already accepted, so the scanner only
// needs to find where each token ends, never to judge it.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skip_space() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }
  // NUL stands for the end of the text, so callers need no bounds check of their own.
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void advance() { ++at_; }
  std::size_t position() const { return at_; }

  // Skips a string starting at its opening quote.
  void skip_string() {
    for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
      // Steps over the escaped character, so in "a\"b" the middle quote does not end the string.
      if (text_[at_] == '\\') ++at_;
    }
    ++at_;
  }

  // Skips any value.
  void skip_value() {
    const char c = peek();
    if (c == '"') return skip_string();
    if (c == '{' || c == '[') {
      // Both bracket types share one counter, which is enough because the check made sure they
      // pair up. For {"a":[1]} it goes 1, 2, 1, 0 and the scan stops after the last brace.
      int depth = 0;
      do {
        const char d = peek();
        if (d == '"') {
          // Strings are jumped whole so that brackets inside them are not counted. The continue
          // still tests the loop condition, and depth is at least 1 here.
          skip_string();
          continue;
        }
        if (d == '{' || d == '[') ++depth;
        if (d == '}' || d == ']') --depth;
        ++at_;
      } while (depth > 0 && at_ < text_.size());
      return;
    }
    // Numbers, true, false and null have no closing mark; they end where a space, comma or bracket
    // follows.
    while (at_ < text_.size() && !is_space(text_[at_]) && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']') {
      ++at_;
    }
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

engine::Result<std::vector<JsonMember>> object_members(std::string_view text) {
  if (!util::json_syntax_valid(text)) return invalid("not JSON");
  Scanner scan(text);
  scan.skip_space();
  if (scan.peek() != '{') return invalid("not a JSON object");
  scan.advance();
  std::vector<JsonMember> members;
  scan.skip_space();
  if (scan.peek() == '}') return members;
  for (;;) {
    scan.skip_space();
    const std::size_t name_start = scan.position();
    scan.skip_string();
    const Json name = Json::parse(text.substr(name_start, scan.position() - name_start), nullptr, false);
    scan.skip_space();
    scan.advance();  // ':'
    scan.skip_space();
    const std::size_t value_start = scan.position();
    scan.skip_value();
    members.push_back({name.get<std::string>(), text.substr(value_start, scan.position() - value_start)});
    scan.skip_space();
    if (scan.peek() != ',') break;
    scan.advance();
  }
  return members;
}

engine::Result<std::string> replace_json_field(std::string_view object_text, std::string_view key,
                                               std::string_view raw_value) {
  auto members = object_members(object_text);
  if (!members) return members.error();
  std::map<std::string, std::string_view> sorted;  // std::string orders by bytes
  for (const auto& member : *members) sorted[member.name] = member.raw;
  auto it = sorted.find(std::string(key));
  if (it == sorted.end()) return invalid("no member \"" + std::string(key) + "\"");
  // Put in unparsed: the caller must pass complete JSON, a string with its quotes.
  it->second = raw_value;
  std::string out = "{";
  for (const auto& [name, raw] : sorted) {
    // Longer than the opening brace means that a member was written already and a comma is due.
    if (out.size() > 1) out.push_back(',');
    // Names were unescaped for sorting, so they are escaped anew and may be spelled differently
    // from the source.
    out += Json(name).dump();
    out.push_back(':');
    out.append(raw);
  }
  out.push_back('}');
  return out;
}

}  // namespace protected_documents
