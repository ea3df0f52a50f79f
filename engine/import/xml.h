// A minimal, strict XML parser for the SVG importer: elements and their
// attributes, nothing else (text, comments, CDATA, declarations and
// processing instructions are skipped).
//
//   Result<XmlElement> root = parseXml(text);
//   if (!root) show(root.error().detail);   // "XML parse error at offset 12: expected tag name"
//   const std::string* w = root->attribute("width");
//
// Namespace prefixes are dropped from element and attribute names (the part
// after the first ":" counts); attribute values decode the five predefined
// entities and numeric character references. Elements nest at most 256
// deep ("nesting too deep"), so that a hostile file cannot exhaust the stack.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/result.h"

namespace engine::import {

inline constexpr int kMaxXmlDepth = 256;
// Elements per document: the tree's memory stays bounded ("too many elements").
inline constexpr std::size_t kMaxXmlElements = 1000000;

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // in document order
  std::vector<XmlElement> children;
  std::size_t offset = 0;  // of the element's "<"

  // The first attribute of that name, or null.
  const std::string* attribute(std::string_view attributeName) const;
};

// The root element, or "svg.invalid" with the detail
// "XML parse error at offset {offset}: {message}".
Result<XmlElement> parseXml(std::string_view text);

}  // namespace engine::import
