/*
 * Runs the same texts through json_syntax_valid and nlohmann-json's accept, so a disagreement
 * between them fails the test.
 */
#include "app/util/json_syntax.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace util {
namespace {

using namespace std::string_literals;

// Each case also holds for nlohmann-json's accept, which the check stands in
// for, but one: the parser takes a NUL byte for the end of its input.
TEST(JsonSyntax, JudgesAsTheFullParserDoes) {
  // The last entry probes the number range: 0.001e310 is only 1e307 despite its large exponent,
  // 1e-400 is too small for a double but still accepted, and zero stays zero under e999.
  const std::string good[] = {
      R"({})",
      R"( {"a":[1,-0.5e+3,2E-2,0,true,false,null,"x"],"b":{"c":{}}} )",
      "\xEF\xBB\xBF[]",
      R"("\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00")",
      "\"caf\xC3\xA9 \xF0\x9F\x98\x80\"",
      "-12",
      std::string(2000, '[') + std::string(2000, ']'),
      "\t\r\n1\n",
      "[1.7976931348623157e308,0.001e310,1e-400,-0.0000e999,12345678901234567890123]",
  };
  // 0.0001e313 is 1e309 and so too large, although its integer part is 0. The s suffix keeps the
  // NUL inside the string, which would otherwise end at "{}".
  const std::string bad[] = {
      "",
      " ",
      "{",
      "[1,]",
      R"({"a":1,})",
      R"({"a" 1})",
      R"({1:2})",
      "01",
      "1.",
      ".5",
      "-",
      "1e",
      "1e+",
      "+1",
      "tru",
      "truex",
      "[1 2]",
      "{}{}",
      R"("\x")",
      R"("\u12G4")",
      R"("\uD83D")",
      R"("\uD83Dx")",
      R"("\uDE00")",
      "\"a\nb\"",
      "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xE2\x82\"",
      "\xEF\xBB[]",
      " \xEF\xBB\xBF[]",
      "[\"a\"",
      "\"abc",
      "{}\0"s,
      "1.8e308",
      "[-1e400]",
      "0.0001e313",
      std::string(400, '9'),
  };
  for (const auto& text : good) {
    // Cut to 40 characters so that the 4000 brackets don't flood a failure message.
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_TRUE(json_syntax_valid(text));
    EXPECT_TRUE(nlohmann::json::accept(text));
  }
  for (const auto& text : bad) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_FALSE(json_syntax_valid(text));
    if (text.find('\0') == std::string::npos) EXPECT_FALSE(nlohmann::json::accept(text));
  }
}

}  // namespace
}  // namespace util
