/*
 * Feeds literal documents to parseXml and checks either the tree it returns or the exact error
 * text. One test packs the skipped markup, prefixes and entities into a single document; another
 * runs a table of broken inputs and pins both the offset and the wording of the detail. The last
 * holds the depth limit from both sides. The tests share no state.
 */
#include "engine/import/xml.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::import {
namespace {

TEST(Xml, ElementsAttributesAndSkippedMarkup) {
  // The quoted entity value in the DOCTYPE contains "]>", which must not end the declaration
  // early. The CDATA section and the last comment hold tags that must not turn up as children.
  const auto root = parseXml(
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE svg [ <!ENTITY x \"]>\"> ]>\n<!-- c -->"
      "<svg:svg xmlns:svg='u' a=\"1 &amp; &lt;&#65;&#x42;&unknown;\" flag>"
      "text<![CDATA[<not/>]]><?pi x?><g id='k'/><!-- <x> --></svg:svg>");
  ASSERT_TRUE(root) << root.error().detail;
  EXPECT_EQ(root->name, "svg");
  ASSERT_NE(root->attribute("a"), nullptr);
  // Decimal &#65; gives A and hexadecimal &#x42; gives B, while an unknown entity stays as written
  // instead of failing the parse.
  EXPECT_EQ(*root->attribute("a"), "1 & <AB&unknown;");
  ASSERT_NE(root->attribute("flag"), nullptr);
  EXPECT_EQ(*root->attribute("flag"), "");
  EXPECT_NE(root->attribute("svg"), nullptr);  // xmlns:svg without its prefix
  ASSERT_EQ(root->children.size(), 1u);
  EXPECT_EQ(root->children[0].name, "g");
}

TEST(Xml, ErrorsNameTheirOffset) {
  // Offsets count from 0 and point at the cause: in "<svg a=1/>" the unquoted 1 is at 7. An
  // unclosed or mismatched element is reported at a "<": its own for <g> at 5, the closing tag's
  // for </h> at 8.
  const struct {
    const char* name;
    std::string text;
    std::string detail;
  } cases[] = {
      {"empty", "  ", "XML parse error at offset 2: no root element found"},
      {"comment", "<!-- x", "XML parse error at offset 4: missing '-->'"},
      {"doctype", "<!DOCTYPE [ x", "XML parse error at offset 0: unterminated DOCTYPE"},
      {"tag", "<svg a='1'", "XML parse error at offset 0: unterminated tag"},
      {"character", "<svg 'a'/>", "XML parse error at offset 5: unexpected character ''' in tag"},
      {"unquoted", "<svg a=1/>", "XML parse error at offset 7: attribute value must be quoted"},
      {"value", "<svg a='1/>", "XML parse error at offset 7: unterminated attribute value"},
      {"name", "< svg/>", "XML parse error at offset 1: expected tag name"},
      {"slash", "<svg /x>", "XML parse error at offset 6: expected '>' after '/'"},
      {"unclosed", "<svg><g>", "XML parse error at offset 5: unclosed element <g>"},
      {"closing", "<svg></svg", "XML parse error at offset 10: expected '>' in closing tag"},
      {"mismatch", "<svg><g></h></svg>", "XML parse error at offset 8: mismatched closing tag </h>, expected </g>"},
      {"together", "<svg a='1'b='2'/>", "XML parse error at offset 10: expected '>'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = parseXml(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "svg.invalid");
    EXPECT_EQ(r.error().detail, c.detail);
  }
}

TEST(Xml, NestingIsCappedAt256) {
  const auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<g>";
    for (int i = 0; i < depth; ++i) s += "</g>";
    return s;
  };
  EXPECT_TRUE(parseXml(nested(256)));
  const auto deep = parseXml(nested(257));
  ASSERT_FALSE(deep);
  // 256 opening tags of three characters put the "<" of the 257th at 256 * 3 = 768.
  EXPECT_EQ(deep.error().detail, "XML parse error at offset 768: nesting too deep");
  EXPECT_FALSE(parseXml(nested(100000)));  // no stack overflow
}

}  // namespace
}  // namespace engine::import
