/*
 * Reads XML text into a tree of elements in a single forward pass. document() skips what precedes
 * the root, then element(), attribute() and content() consume the text at pos_ and recurse for
 * children. A helper that fails stores the error in error_ and returns false, and its callers pass
 * that false up until document() returns the stored error. Character data between tags is not
 * kept, and nothing after the root's end is read.
 */
#include "engine/import/xml.h"

#include <cstdint>
#include <optional>

#include "engine/formats/text_bytes.h"

namespace engine::import {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that end an element or attribute name.
bool endsName(char c) { return isSpace(c) || c == '/' || c == '=' || c == '<' || c == '>' || c == '"' || c == '\''; }

// Cuts at the first colon, so "svg:rect" and "rect" become the same name; attributes that differ
// only in their prefix end up with equal keys.
std::string dropPrefix(std::string name) {
  const std::size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The code point of a numeric reference body ("#65", "#x41"), if valid.
std::optional<std::uint32_t> numericReference(std::string_view body) {
  if (body.size() < 2 || body[0] != '#') return std::nullopt;
  const bool hex = body[1] == 'x' || body[1] == 'X';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  // Eight digits at most keep the sum below within 32 bits: hexadecimal FFFFFFFF just fits, and so
  // does decimal 99999999.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t cp = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
  }
  // Zero, values above the Unicode range and surrogates are refused; decodeEntities then leaves
  // such a reference as written.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

// Makes one pass and never rescans its output, so "&amp;lt;" becomes the text "&lt;" and not "<".
std::string decodeEntities(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const std::size_t semi = raw.find(';', i + 1);
    // With no semicolon within 12 characters the ampersand counts as plain text. Only it is
    // copied, and the scan goes on with the next character.
    if (semi == std::string_view::npos || semi - i > 12) {
      out += raw[i];
      continue;
    }
    const std::string_view body = raw.substr(i + 1, semi - i - 1);
    const char* named = body == "amp"    ? "&"
                        : body == "lt"   ? "<"
                        : body == "gt"   ? ">"
                        : body == "quot" ? "\""
                        : body == "apos" ? "'"
                                         : nullptr;
    if (named) {
      out += named;
    } else if (const auto cp = numericReference(body)) {
      formats::appendUtf8(out, *cp);
    } else {
      out += raw.substr(i, semi - i + 1);  // other references stay as written
    }
    // Moves to the semicolon; the loop's own increment then steps past it.
    i = semi;
  }
  return out;
}

// Works on a view, so the text must outlive the parse. An instance reads one document, since its
// position and element count only move forward.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  Result<XmlElement> document() {
    // Skips a UTF-8 byte order mark. Error offsets still count from the very start of the text,
    // mark included.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    for (;;) {
      skipSpace();
      if (pos_ >= s_.size()) return fail(pos_, "no root element found");
      if (s_[pos_] != '<') return fail(pos_, "missing '<'");
      if (!startsMarkup()) break;
      if (!skipMarkup()) return *error_;
    }
    XmlElement root;
    if (!element(root, 1)) return *error_;
    return root;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  std::optional<Error> error_;
  // Counts elements over the whole document, not per level, so wide and deep trees share one
  // limit.
  std::size_t elements_ = 0;

  Error fail(std::size_t offset, const std::string& message) {
    error_ = makeError("svg.invalid", "XML parse error at offset " + std::to_string(offset) + ": " + message);
    return *error_;
  }
  bool failed(std::size_t offset, const std::string& message) {
    fail(offset, message);
    return false;
  }

  bool startsWith(std::string_view prefix) const { return s_.substr(pos_, prefix.size()) == prefix; }
  void skipSpace() {
    while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
  }

  // At "<": a comment, CDATA, declaration or processing instruction.
  bool startsMarkup() const { return startsWith("<!") || startsWith("<?"); }

  // Skips one comment, CDATA section, declaration or processing instruction
  // at pos_ (leaving pos_ alone when there is none); false on an error.
  bool skipMarkup() {
    // Callers first move past the opening characters, so the dashes of "<!-->" cannot also serve
    // as the end of that comment. An error therefore reports the offset just after the opening.
    const auto skipTo = [&](std::string_view end) {
      const std::size_t at = s_.find(end, pos_);
      if (at == std::string_view::npos) return failed(pos_, "missing '" + std::string(end) + "'");
      pos_ = at + end.size();
      return true;
    };
    if (startsWith("<!--")) {
      pos_ += 4;
      return skipTo("-->");
    }
    // Must come before the general "<!" case, which would otherwise take a CDATA section for a
    // declaration.
    if (startsWith("<![CDATA[")) {
      pos_ += 9;
      return skipTo("]]>");
    }
    if (startsWith("<?")) {
      pos_ += 2;
      return skipTo("?>");
    }
    if (startsWith("<!")) {
      const std::size_t start = pos_;
      // A '>' inside quotes or square brackets does not end the declaration: in <!DOCTYPE svg
      // [<!ENTITY a "b">]> only the last one does.
      int brackets = 0;
      char quote = 0;
      for (pos_ += 2; pos_ < s_.size(); ++pos_) {
        const char c = s_[pos_];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '[') {
          ++brackets;
        } else if (c == ']') {
          --brackets;
        } else if (c == '>' && brackets <= 0) {
          ++pos_;
          return true;
        }
      }
      return failed(start, "unterminated DOCTYPE");
    }
    return true;
  }

  // May return an empty name without moving; element() and attribute() turn that into an error.
  std::string name() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && !endsName(s_[pos_])) ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }

  // At "<" of a start tag: the element with its content and closing tag.
  bool element(XmlElement& out, int depth) {
    out.offset = pos_;
    // Checked before any recursion, which bounds the call stack; the root has depth 1.
    if (depth > kMaxXmlDepth) return failed(pos_, "nesting too deep");
    if (++elements_ > kMaxXmlElements) return failed(pos_, "too many elements");
    ++pos_;
    // The name with its prefix is kept for comparison with the closing tag, while the tree stores
    // it without.
    std::string raw = name();
    if (raw.empty()) return failed(pos_, "expected tag name");
    out.name = dropPrefix(raw);
    for (;;) {
      skipSpace();
      if (pos_ >= s_.size()) return failed(out.offset, "unterminated tag");
      const char c = s_[pos_];
      if (c == '/') {
        ++pos_;
        if (pos_ >= s_.size() || s_[pos_] != '>') return failed(pos_, "expected '>' after '/'");
        ++pos_;
        return true;
      }
      if (c == '>') {
        ++pos_;
        break;
      }
      if (!attribute(out)) return false;
      // Refuses an attribute that directly follows a value, as in a="1"b="2".
      if (pos_ < s_.size() && !isSpace(s_[pos_]) && s_[pos_] != '/' && s_[pos_] != '>')
        return failed(pos_, "expected '>'");
    }
    return content(out, raw, depth);
  }

  bool attribute(XmlElement& out) {
    const std::size_t start = pos_;
    std::string attrName = name();
    // Reading s_[start] stays in range because element() has checked that text remains before it
    // calls this.
    if (attrName.empty()) return failed(start, std::string("unexpected character '") + s_[start] + "' in tag");
    skipSpace();
    if (pos_ >= s_.size() || s_[pos_] != '=') {
      out.attributes.emplace_back(dropPrefix(std::move(attrName)), "");
      return true;
    }
    ++pos_;
    skipSpace();
    if (pos_ >= s_.size()) return failed(out.offset, "unterminated tag");
    const char quote = s_[pos_];
    if (quote != '"' && quote != '\'') return failed(pos_, "attribute value must be quoted");
    // Looks for the same kind of quote that opened the value, so the other kind may appear inside
    // it.
    const std::size_t end = s_.find(quote, pos_ + 1);
    if (end == std::string_view::npos) return failed(pos_, "unterminated attribute value");
    out.attributes.emplace_back(dropPrefix(std::move(attrName)), decodeEntities(s_.substr(pos_ + 1, end - pos_ - 1)));
    pos_ = end + 1;
    return true;
  }

  bool content(XmlElement& out, const std::string& rawName, int depth) {
    for (;;) {
      // Jumping to the next '<' passes over any text in between. Running out of input is reported
      // at the start of the unclosed element, not at the end of the text.
      const std::size_t lt = s_.find('<', pos_);
      if (lt == std::string_view::npos) return failed(out.offset, "unclosed element <" + out.name + ">");
      pos_ = lt;
      if (startsWith("</")) {
        const std::size_t at = pos_;
        pos_ += 2;
        const std::string closing = name();
        // Prefixes count here: <a:g> closed by </b:g> is an error although both are stored as "g".
        if (closing != rawName)
          return failed(at, "mismatched closing tag </" + closing + ">, expected </" + rawName + ">");
        skipSpace();
        if (pos_ >= s_.size() || s_[pos_] != '>') return failed(pos_, "expected '>' in closing tag");
        ++pos_;
        return true;
      }
      if (startsMarkup()) {
        if (!skipMarkup()) return false;
        continue;
      }
      // The child is parsed in place. The reference to it stays valid because this list does not
      // grow again until the child is finished.
      out.children.emplace_back();
      if (!element(out.children.back(), depth + 1)) return false;
    }
  }
};

}  // namespace

// Returns the first match when a name occurs twice, and null when it is absent, which differs from
// a present but empty value. The pointer refers into this element and lasts only while its
// attributes stay unchanged.
const std::string* XmlElement::attribute(std::string_view attributeName) const {
  for (const auto& [key, value] : attributes) {
    if (key == attributeName) return &value;
  }
  return nullptr;
}

Result<XmlElement> parseXml(std::string_view text) { return Parser(text).document(); }

}  // namespace engine::import
