/*
 * Checks the elementary functions against the C library's to within one unit in the last place.
 * Each accuracy test hands a pair of lambdas, a list of edge arguments and a set of random ranges
 * to one sweep, which measures every point with `ulpDistance` and asserts once, on the worst. The
 * sweep starts its own generator from a fixed seed, so a rerun meets the same arguments. The
 * remaining tests compare exact values or bits where the sweep cannot judge: the hardest
 * reduction, the pattern of NaN results, and `jsRound`.
 */
#include "engine/geometry/numeric.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/sanitizer.h"

namespace {

namespace num = engine::num;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

// Slow builds run the same sweeps with fewer points.
#if defined(TESSALINE_SLOW_BUILD)
constexpr long kPointsDivisor = 8;
#else
// Divides the random draws only; edge arguments are measured in full in either build. The ranges
// of a sweep share one generator, so another divisor also changes which points the later ranges
// see.
constexpr long kPointsDivisor = 1;
#endif

// Distance in units in the last place: how many doubles lie between a and b.
// Two NaNs agree; a NaN and a number, or zeros of opposite sign, never do.
std::uint64_t ulpDistance(double a, double b) {
  // Not a real distance, just far above the one ulp allowed, so such a mismatch fails the sweep.
  constexpr std::uint64_t kNever = std::uint64_t{1} << 62;
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : kNever;
  // Needed because the integer mapping below sends both zeros to 0 and would call them equal.
  if (a == 0 && b == 0) return std::signbit(a) == std::signbit(b) ? 0 : kNever;
  // Doubles ordered as integers: negative ones mirrored below zero.
  const auto ordered = [](double v) {
    const auto s = std::bit_cast<std::int64_t>(v);
    // The smallest negative subnormal has the bits min + 1 and maps to min - (min + 1) = -1; the
    // smallest positive one maps to 1, so they are 2 apart. Infinity comes right after the largest
    // finite double, so overflowing one step early counts as 1 ulp.
    return s < 0 ? std::numeric_limits<std::int64_t>::min() - s : s;
  };
  const std::int64_t x = ordered(a);
  const std::int64_t y = ordered(b);
  // Subtracts as unsigned because the signed difference of two far-apart values of opposite sign
  // would overflow.
  return x > y ? static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(y)
               : static_cast<std::uint64_t>(y) - static_cast<std::uint64_t>(x);
}

// A small deterministic generator (splitmix64).
class Random {
 public:
  std::uint64_t bits() {
    // Unsigned arithmetic wraps by definition, and the odd increment takes the state through all
    // 2^64 values before it repeats.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // Covers NaNs, infinities and subnormals too: about one pattern in 2048 has the all-ones
  // exponent of a NaN or infinity.
  double anyDouble() { return std::bit_cast<double>(bits()); }
  // Dropping 11 bits leaves 53, which a double holds exactly, so the factor is a multiple of 2^-53
  // in [0, 1).
  double uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(bits() >> 11) * 0x1p-53); }
  // Positive, with its binary exponent uniform over the finite range.
  double positive() {
    // NaN and infinity both fail the comparison below and become 1.0, so callers get a finite
    // value.
    const double v = std::fabs(anyDouble());
    return v < kInf ? v : 1.0;
  }
  double sign() { return bits() % 2 ? 1.0 : -1.0; }

 private:
  std::uint64_t state_ = 20240601;
};

// Arguments in call order: for atan2, `x` holds the ordinate, its first parameter. Functions of
// one argument ignore `y`, which is then 0.
struct Args {
  double x;
  double y;
};

// One range of arguments of a sweep: `points` draws from `draw`.
struct Range {
  const char* name;
  long points;
  std::function<Args(Random&)> draw;
};

// Doubles where functions change behaviour: zeros, subnormals, the ends of
// the range, neighbours of one, multiples of pi/2, the exp thresholds.
std::vector<double> edgeValues() {
  std::vector<double> base = {0.0,
                              std::numeric_limits<double>::denorm_min(),
                              0x1.fffffffffffffp-1023,
                              0x1p-1022,
                              0x1p-60,
                              0x1p-27,
                              0.5,
                              std::nextafter(1.0, 0.0),
                              1.0,
                              std::nextafter(1.0, 2.0),
                              1.5,
                              2.0,
                              3.0,
                              kPi / 4,
                              kPi / 2,
                              kPi,
                              3 * kPi / 2,
                              2 * kPi,
                              709.782712893384,
                              709.7827128933841,
                              745.1332191019411,
                              745.1332191019412,
                              1e20,
                              0x1p20,
                              0x1p52 + 1,
                              0x1p53,
                              1e300,
                              std::numeric_limits<double>::max(),
                              kInf,
                              kNaN};
  std::vector<double> values;
  // Adding the negatives gives both signed zeros and both infinities, and takes log and pow
  // outside their real domain.
  for (double v : base) {
    values.push_back(v);
    values.push_back(-v);
  }
  return values;
}

// Runs the edge arguments and each random range against the C library and
// checks the largest distance; prints the figures, which the engine's
// accuracy claims rest on.
void expectWithinOneUlp(const char* name, const std::function<double(Args)>& mine,
                        const std::function<double(Args)>& reference, const std::vector<Args>& edges,
                        const std::vector<Range>& ranges) {
  Random random;
  std::uint64_t worst = 0;
  Args worstArgs{};
  long points = 0;
  long differing = 0;
  const auto measure = [&](Args a) {
    const std::uint64_t d = ulpDistance(mine(a), reference(a));
    ++points;
    differing += d != 0;
    // Strictly greater, so the first point to reach the worst distance is the one reported.
    if (d > worst) {
      worst = d;
      worstArgs = a;
    }
  };
  for (Args a : edges) measure(a);
  for (const Range& range : ranges) {
    for (long i = 0; i < range.points / kPointsDivisor; ++i) measure(range.draw(random));
  }
  std::printf("%-6s max %llu ulp from the C library over %ld points, %ld differ\n", name,
              static_cast<unsigned long long>(worst), points, differing);
  // Hexfloat prints the arguments exactly, so a failing point can be pasted back as a literal.
  EXPECT_LE(worst, 1u) << name << " at x = " << std::hexfloat << worstArgs.x << ", y = " << worstArgs.y;
}

std::vector<Args> edgeArguments() {
  std::vector<Args> args;
  for (double x : edgeValues()) args.push_back({x, 0});
  return args;
}

// The full cross product, 60 by 60 values, so that special values also meet each other, as in
// pow(1, NaN) or atan2(-0, -0).
std::vector<Args> edgeArgumentPairs() {
  std::vector<Args> args;
  for (double x : edgeValues()) {
    for (double y : edgeValues()) args.push_back({x, y});
  }
  return args;
}

Args anyArgument(Random& r) { return {r.anyDouble(), 0}; }

Args anyArgumentPair(Random& r) {
  const double x = r.anyDouble();
  return {x, r.anyDouble()};
}

// Arguments a few ulps from k * pi/2, where the reduction cancels most.
Args nearMultipleOfHalfPi(Random& r) {
  // With k below about 200000, x stays under 314160, well inside the range below 2^20.
  const double k = std::floor(r.uniform(1, 200000));
  double x = k * (kPi / 2);
  // Moves up by 0 to 7 doubles, since the rounded product is itself only near the true multiple.
  for (int steps = static_cast<int>(r.bits() % 8); steps > 0; --steps) x = std::nextafter(x, kInf);
  return {x, 0};
}

// Angles: the Cody-Waite range, the Payne-Hanek range beyond 2^20, and the
// arguments whose reduction cancels most.
std::vector<Range> angleRanges() {
  // Only the random bit patterns go beyond 2^20 here; nearly half of them do.
  return {
      {"one turn", 1000000,
       [](Random& r) {
         return Args{r.uniform(-2 * kPi, 2 * kPi), 0};
       }},
      {"medium", 300000,
       [](Random& r) {
         return Args{r.uniform(-0x1p20, 0x1p20), 0};
       }},
      {"near k pi/2", 200000, nearMultipleOfHalfPi},
      {"tiny", 50000,
       [](Random& r) {
         return Args{r.uniform(-1e-7, 1e-7), 0};
       }},
      {"random bit patterns", 300000, anyArgument},
  };
}

TEST(NumericAccuracy, SinWithinOneUlpOfTheCLibrary) {
  expectWithinOneUlp(
      "sin", [](Args a) { return num::sin(a.x); }, [](Args a) { return std::sin(a.x); }, edgeArguments(),
      angleRanges());
}

TEST(NumericAccuracy, CosWithinOneUlpOfTheCLibrary) {
  expectWithinOneUlp(
      "cos", [](Args a) { return num::cos(a.x); }, [](Args a) { return std::cos(a.x); }, edgeArguments(),
      angleRanges());
}

TEST(NumericAccuracy, ExpWithinOneUlpOfTheCLibrary) {
  expectWithinOneUlp(
      "exp", [](Args a) { return num::exp(a.x); }, [](Args a) { return std::exp(a.x); }, edgeArguments(),
      {
          {"whole range", 1000000,
           [](Random& r) {
             // Both ends overshoot: results reach zero below about -745.13 and infinity above
             // about 709.78.
             return Args{r.uniform(-745.2, 709.8), 0};
           }},
          {"near zero", 300000,
           [](Random& r) {
             return Args{r.uniform(-1, 1), 0};
           }},
          {"subnormal results", 200000,
           [](Random& r) {
             // Results drop below 2^-1022, the smallest normal double, at about -708.4, so a
             // sliver of this range is still normal.
             return Args{r.uniform(-745.2, -708), 0};
           }},
          {"random bit patterns", 300000, anyArgument},
      });
}

TEST(NumericAccuracy, LogWithinOneUlpOfTheCLibrary) {
  expectWithinOneUlp(
      "log", [](Args a) { return num::log(a.x); }, [](Args a) { return std::log(a.x); }, edgeArguments(),
      {
          {"every binade", 1000000,
           [](Random& r) {
             return Args{r.positive(), 0};
           }},
          {"one octave", 500000,
           [](Random& r) {
             return Args{r.uniform(0.5, 2), 0};
           }},
          {"near one", 200000,
           [](Random& r) {
             // The logarithm is close to x - 1 here, so a tiny absolute error would already be
             // many ulps.
             return Args{1 + r.uniform(-1e-6, 1e-6), 0};
           }},
          {"random bit patterns", 300000, anyArgument},
      });
}

TEST(NumericAccuracy, Atan2WithinOneUlpOfTheCLibrary) {
  expectWithinOneUlp(
      "atan2", [](Args a) { return num::atan2(a.x, a.y); }, [](Args a) { return std::atan2(a.x, a.y); },
      edgeArgumentPairs(),
      {
          {"square", 700000,
           [](Random& r) {
             const double y = r.uniform(-10, 10);
             return Args{y, r.uniform(-10, 10)};
           }},
          {"near the diagonals", 200000,
           [](Random& r) {
             const double x = r.uniform(-10, 10);
             const double side = r.sign();
             // Puts y / x within 0.001 of 1 or -1, so the angles lie near odd multiples of pi/4.
             const double slope = side * (1 + r.uniform(-1e-3, 1e-3));
             return Args{x * slope, x};
           }},
          {"far apart magnitudes", 200000,
           [](Random& r) {
             // The sign is drawn in its own statement because the operands of a product have no
             // fixed order of evaluation; drawing both in one expression could give different
             // points from different compilers.
             const double ySign = r.sign();
             const double y = ySign * r.positive();
             const double xSign = r.sign();
             return Args{y, xSign * r.positive()};
           }},
          {"random bit patterns", 300000, anyArgumentPair},
      });
}

TEST(NumericAccuracy, PowWithinOneUlpOfTheCLibrary) {
  expectWithinOneUlp(
      "pow", [](Args a) { return num::pow(a.x, a.y); }, [](Args a) { return std::pow(a.x, a.y); }, edgeArgumentPairs(),
      {
          // y chosen so that x^y spans the whole finite range.
          {"every result binade", 800000,
           [](Random& r) {
             const double x = r.positive();
             // Picks t = ln(x^y) first and solves y = t / ln(x): for x = 8 and t = 100, y is about
             // 48.09 and the result e^100. A base of 1 would divide by zero, and `positive()` does
             // return 1.0 in place of NaN or infinity.
             return Args{x, x == 1 ? 1.0 : r.uniform(-745, 709.8) / std::log(x)};
           }},
          {"small bases", 300000,
           [](Random& r) {
             const double x = r.uniform(0, 5);
             return Args{x, r.uniform(-300, 300)};
           }},
          {"negative bases, integer powers", 200000,
           [](Random& r) {
             const double x = r.uniform(-10, 0);
             // A fractional power of a negative base is NaN; flooring keeps the result real, with
             // odd and even powers giving both signs.
             return Args{x, std::floor(r.uniform(-300, 300))};
           }},
          {"near one, large powers", 200000,
           [](Random& r) {
             const double x = 1 + r.uniform(-1e-9, 1e-9);
             // The power magnifies any error in the logarithm: (1 + 1e-9)^1e11 is about e^100.
             return Args{x, r.uniform(-1e11, 1e11)};
           }},
          {"near overflow and underflow", 100000,
           [](Random& r) {
             const double x = r.uniform(1.5, 100);
             const double edge = r.sign() > 0 ? 709.78 : -745.13;
             // The 0.01 spread straddles both thresholds, 709.7827 and -745.1332, so results fall
             // on either side of overflow and of underflow to zero.
             return Args{x, (edge + r.uniform(-0.01, 0.01)) / std::log(x)};
           }},
          {"random bit patterns", 300000, anyArgumentPair},
      });
}

// The double closest to a multiple of pi/2 (6381956970095103 * 2^797, the
// remainder is 2^-60.9). The C library's cos is 8 ulps off here, so the
// expected values are the correctly rounded ones of a 2000-bit computation.
TEST(NumericAccuracy, HardestArgumentReduction) {
  const double x = 0x1.6ac5b262ca1ffp+849;
  // Exact equality, as the expected values are correctly rounded. The signs also pin the quadrant:
  // sine must be odd and cosine even.
  EXPECT_EQ(num::sin(x), 1.0);
  EXPECT_EQ(num::cos(x), -0x1.14ae72e6ba22fp-61);
  EXPECT_EQ(num::sin(-x), -1.0);
  EXPECT_EQ(num::cos(-x), -0x1.14ae72e6ba22fp-61);
}

TEST(Numeric, NaNResultsHaveOneBitPattern) {
  // Hardware NaNs differ in sign between builds; the floor's do not.
  const std::uint64_t quiet = std::bit_cast<std::uint64_t>(kNaN);
  // Negation flips the sign bit, giving a NaN whose pattern differs from the expected one.
  const double negativeNaN = -kNaN;
  const std::vector<std::pair<const char*, double>> results = {
      {"sin(inf)", num::sin(kInf)},
      {"cos(-inf)", num::cos(-kInf)},
      {"log(-1)", num::log(-1)},
      {"exp(-nan)", num::exp(negativeNaN)},
      {"atan2(-nan, 1)", num::atan2(negativeNaN, 1)},
      {"pow(-8, 1/3)", num::pow(-8, 1.0 / 3)},
      {"pow(-nan, 2)", num::pow(negativeNaN, 2)},
  };
  // Compares bits because a NaN never equals itself, and because `ulpDistance` takes any two NaNs
  // as equal, so the sweeps cannot see this.
  for (const auto& [name, value] : results) EXPECT_EQ(std::bit_cast<std::uint64_t>(value), quiet) << name;
}

TEST(Numeric, JsRoundRoundsHalvesUpAsJavaScript) {
  struct Case {
    double x;
    double rounded;
  };
  // The 4503599627370495.5 rows are the largest magnitudes with a fraction; from 2^52 up every
  // double is an integer and must come back unchanged.
  const Case cases[] = {
      {0.5, 1.0},
      {-0.5, -0.0},
      {1.5, 2.0},
      {-1.5, -1.0},
      {2.5, 3.0},
      {-2.5, -2.0},
      {0.49999999999999994, 0.0},  // x + 0.5 would round up to 1
      {-0.49999999999999994, -0.0},
      {-0.2, -0.0},
      {0.2, 0.0},
      {-0.0, -0.0},
      {0.0, 0.0},
      {5e-324, 0.0},
      {-5e-324, -0.0},
      {4503599627370495.5, 4503599627370496.0},
      {-4503599627370495.5, -4503599627370495.0},
      {0x1p52 + 1, 0x1p52 + 1},  // x + 0.5 would round to even
      {-(0x1p52 + 1), -(0x1p52 + 1)},
      {1e300, 1e300},
      {kInf, kInf},
      {-kInf, -kInf},
  };
  for (const Case& c : cases) {
    // Compares bits, since == would accept 0.0 where -0.0 is expected.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(num::jsRound(c.x)), std::bit_cast<std::uint64_t>(c.rounded))
        << std::hexfloat << c.x;
  }
  EXPECT_TRUE(std::isnan(num::jsRound(kNaN)));
}

}  // namespace
