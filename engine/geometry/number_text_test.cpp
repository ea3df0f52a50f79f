#include "engine/geometry/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using engine::num::numberToText;

// Expected texts are what JavaScript's String(x) answers.
TEST(NumberText, WritesNumbersAsJavaScript) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {1, "1"},
      {-1, "-1"},
      {100, "100"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-2.5, "-2.5"},
      {123.456, "123.456"},
      {1.0 / 3, "0.3333333333333333"},
      {2.0 / 3, "0.6666666666666666"},
      // Integers: exact up to 2^53, then the shortest digits padded with zeros.
      {9007199254740991.0, "9007199254740991"},
      {9007199254740992.0, "9007199254740992"},
      {9007199254740994.0, "9007199254740994"},
      {1152921504606846976.0, "1152921504606847000"},
      {123456789012345680000.0, "123456789012345680000"},
      // Decimal notation for 1e-7 <= |x| < 1e21, exponents outside.
      {1e21, "1e+21"},
      {999999999999999900000.0, "999999999999999900000"},
      {1.5e21, "1.5e+21"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1e-6, "0.000001"},
      {1.2345e-6, "0.0000012345"},
      {123e-20, "1.23e-18"},
      {-1e-7, "-1e-7"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      // Subnormals.
      {5e-324, "5e-324"},
      {1e-323, "1e-323"},
      {1.5e-323, "1.5e-323"},
      {2.2250738585072009e-308, "2.225073858507201e-308"},
      // Powers of two, where a decimal above the value can be shorter than
      // the nearest one below it.
      {0x1p-1022, "2.2250738585072014e-308"},
      {0x1p-44, "5.684341886080802e-14"},
      {0x1p-1017, "7.120236347223045e-307"},
      {0x1p-957, "8.209073602596753e-289"},
      {0x1p100, "1.2676506002282294e+30"},
      {0x1p1023, "8.98846567431158e+307"},
      // A value exactly halfway between two 17-digit decimals: the even one.
      {1125899906842624.25, "1125899906842624.2"},
      {5e-310, "5e-310"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberToText(c.value), c.text) << std::hexfloat << c.value;
}

}  // namespace
