// The elementary functions of the numeric floor, in double arithmetic only.
//
// Each function reduces its argument exactly or nearly so, evaluates a short
// Taylor polynomial on the small remainder, and carries the leading terms as
// double-doubles (unevaluated sums hi + lo) so that the one rounding that
// matters is the last addition. The error stays a little above half an ulp.
// Only +, -, *, / and exact operations are used, with no fused multiply-add,
// so every IEEE-754 machine computes the same bits.
#include "engine/geometry/numeric.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/geometry/numeric_tables.h"

namespace engine::num {

namespace {

using tables::DoubleDouble;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Every NaN result is this one quiet NaN, so that NaNs have the same bits in
// every build (hardware NaN signs differ).
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr std::uint64_t kMantissaMask = (std::uint64_t{1} << 52) - 1;

// (emscripten's C++ library has no std::bit_cast yet.)
std::uint64_t toBits(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}
double fromBits(std::uint64_t bits) {
  double x = 0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}
bool isNaN(double x) { return x != x; }
bool signBit(double x) { return (toBits(x) >> 63) != 0; }
double magnitude(double x) { return fromBits(toBits(x) & ~(std::uint64_t{1} << 63)); }

// The integer nearest v (ties to even) for |v| < 2^51: adding 1.5 * 2^52
// leaves no fraction bits. Cheaper than a floor call on baseline x86-64.
double nearestInteger(double v) {
  constexpr double kShifter = 0x1.8p52;
  return (v + kShifter) - kShifter;
}

// 2^e for -1022 <= e <= 1023.
double powerOfTwo(int e) { return fromBits(static_cast<std::uint64_t>(e + 1023) << 52); }

// --- Error-free transformations -------------------------------------------

// s + e == a + b exactly.
DoubleDouble twoSum(double a, double b) {
  const double s = a + b;
  const double bPart = s - a;
  return {s, (a - (s - bPart)) + (b - bPart)};
}

// s + e == a + b exactly, provided |a| >= |b| or a == 0.
DoubleDouble fastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Dekker's split of a into two halves of 26 bits; |a| < 2^995.
void splitHalves(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

// p + e == a * b exactly, unless the product underflows.
DoubleDouble twoProduct(double a, double b) {
  double aHi = 0, aLo = 0, bHi = 0, bLo = 0;
  splitHalves(a, aHi, aLo);
  splitHalves(b, bHi, bLo);
  const double p = a * b;
  return {p, ((aHi * bHi - p) + aHi * bLo + aLo * bHi) + aLo * bLo};
}

// (hi + lo) * c for a double-double constant c.
DoubleDouble timesConstant(DoubleDouble v, DoubleDouble c) {
  DoubleDouble p = twoProduct(v.hi, c.hi);
  p.lo += v.hi * c.lo + v.lo * c.hi;
  return p;
}

// a - b for double-doubles with |a| >= |b|.
double differenceRounded(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = fastTwoSum(a.hi, -b.hi);
  return s.hi + (s.lo + (a.lo - b.lo));
}

double sumRounded(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = fastTwoSum(a.hi, b.hi);
  return s.hi + (s.lo + (a.lo + b.lo));
}

// --- sin and cos ---------------------------------------------------------

// x = quadrant * pi/2 + (hi + lo) modulo 2 pi, with |hi + lo| <= pi/4 (about).
struct ReducedAngle {
  int quadrant;
  double hi;
  double lo;
};

// Cody-Waite reduction for pi/4 <= x < 2^20: pi/2 in pieces short enough
// that k times each of the first three is exact.
ReducedAngle reduceMedium(double x) {
  const double* piece = tables::kPiOver2Pieces;
  const double k = nearestInteger(x * tables::kTwoOverPi);
  const double t = x - k * piece[0];  // exact: x and k * piece[0] are close
  const DoubleDouble a = twoSum(t, -k * piece[1]);
  const DoubleDouble b = twoSum(a.hi, -k * piece[2]);
  const DoubleDouble r = twoSum(b.hi, (a.lo + b.lo) - k * piece[3]);
  return {static_cast<int>(k) & 3, r.hi, r.lo};
}

// Adds v to the little-endian 32-bit limbs of a big integer at limb `at`.
void addToLimbs(std::uint32_t* limbs, int at, std::uint64_t v) {
  for (int i = at; v != 0; ++i) {
    const std::uint64_t sum = std::uint64_t{limbs[i]} + (v & 0xFFFFFFFFu);
    limbs[i] = static_cast<std::uint32_t>(sum);
    v = (v >> 32) + (sum >> 32);
  }
}

// The 64 bits of a big integer starting at bit `from`.
std::uint64_t bitsFrom(const std::uint32_t* limbs, int from) {
  const int i = from / 32;
  const int s = from % 32;
  std::uint64_t v = (std::uint64_t{limbs[i]} | (std::uint64_t{limbs[i + 1]} << 32)) >> s;
  if (s != 0) v |= std::uint64_t{limbs[i + 2]} << (64 - s);
  return v;
}

// Payne-Hanek reduction for x >= 2^20: x = m * 2^e is multiplied by a
// window of the bits of 2/pi in exact integer arithmetic. Bits of 2/pi that
// would only add multiples of 4 quarter turns are skipped; the window of
// 224 bits leaves an error below 2^-137 quarter turns, while the remainder
// of a double is never closer than about 2^-61 to a multiple of pi/2.
ReducedAngle reduceLarge(double x) {
  constexpr int kWords = 7;
  const std::uint64_t bits = toBits(x);
  const int e = static_cast<int>(bits >> 52) - 1075;
  const std::uint64_t m = (bits & kMantissaMask) | (std::uint64_t{1} << 52);
  const int first = e >= 2 ? (e - 2) / 32 : 0;

  // product = sum over d of m * word[first + d] * 2^(32 (kWords - 1 - d)).
  std::uint32_t product[kWords + 4] = {};
  for (int d = 0; d < kWords; ++d) {
    const std::uint64_t word = tables::kTwoOverPiBits[first + d];
    const int at = kWords - 1 - d;
    addToLimbs(product, at, (m & 0xFFFFFFFFu) * word);
    addToLimbs(product, at + 1, (m >> 32) * word);
  }
  // x * 2/pi = product * 2^-point (modulo 4).
  const int point = 32 * (first + kWords) - e;
  int quadrant = static_cast<int>(bitsFrom(product, point) & 3);
  std::uint64_t high = bitsFrom(product, point - 64);
  std::uint64_t low = bitsFrom(product, point - 128);
  // Fractions of a quarter turn above one half belong to the next quadrant.
  const bool negative = (high >> 63) != 0;
  if (negative) {
    ++quadrant;
    high = ~high;
    low = ~low + 1;
    if (low == 0) ++high;
  }
  // The fraction (high:low) * 2^-128 as a double-double: 53 + 43 + 32 bits.
  DoubleDouble f = twoSum(static_cast<double>(high >> 11) * 0x1p-53,
                          static_cast<double>(((high & 0x7FF) << 32) | (low >> 32)) * 0x1p-96);
  f.lo += static_cast<double>(low & 0xFFFFFFFFu) * 0x1p-128;
  DoubleDouble r = timesConstant(f, tables::kPiOver2);
  r = fastTwoSum(r.hi, r.lo);
  if (negative) r = {-r.hi, -r.lo};
  return {quadrant & 3, r.hi, r.lo};
}

ReducedAngle reduceAngle(double x) { return x < 0x1p20 ? reduceMedium(x) : reduceLarge(x); }

// Taylor coefficients beyond the leading terms, rounded by the compiler.
constexpr double kSin5 = 1.0 / 120;
constexpr double kSin7 = -1.0 / 5040;
constexpr double kSin9 = 1.0 / 362880;
constexpr double kSin11 = -1.0 / 39916800;
constexpr double kSin13 = 1.0 / 6227020800;
constexpr double kSin15 = -1.0 / 1307674368000;
constexpr double kSin17 = 1.0 / 355687428096000;
constexpr double kCos6 = -1.0 / 720;
constexpr double kCos8 = 1.0 / 40320;
constexpr double kCos10 = -1.0 / 3628800;
constexpr double kCos12 = 1.0 / 479001600;
constexpr double kCos14 = -1.0 / 87178291200;
constexpr double kCos16 = 1.0 / 20922789888000;
constexpr double kCos18 = -1.0 / 6402373705728000;

// sin(hi + lo) for |hi + lo| <= pi/4: r - r^3/6 in double-double, the rest
// of the series (at most 0.4% of the result) in double.
double sinKernel(double hi, double lo) {
  const DoubleDouble square = twoProduct(hi, hi);
  DoubleDouble cube = twoProduct(square.hi, hi);
  cube.lo += square.lo * hi + 3.0 * square.hi * lo;
  const DoubleDouble third = timesConstant(cube, tables::kInverse6);
  const double z = square.hi;
  const double rest =
      z * z * hi * (kSin5 + z * (kSin7 + z * (kSin9 + z * (kSin11 + z * (kSin13 + z * (kSin15 + z * kSin17))))));
  const DoubleDouble s = fastTwoSum(hi, -third.hi);
  return s.hi + (s.lo + ((lo - third.lo) + rest));
}

// cos(hi + lo) for |hi + lo| <= pi/4: 1 - r^2/2 + r^4/24 in double-double,
// the rest of the series (at most 0.05% of the result) in double.
double cosKernel(double hi, double lo) {
  DoubleDouble square = twoProduct(hi, hi);
  square.lo += 2.0 * hi * lo;
  DoubleDouble fourth = twoProduct(square.hi, square.hi);
  fourth.lo += 2.0 * square.hi * square.lo;
  const DoubleDouble quartic = timesConstant(fourth, tables::kInverse24);
  const double z = square.hi;
  const double rest =
      fourth.hi * z * (kCos6 + z * (kCos8 + z * (kCos10 + z * (kCos12 + z * (kCos14 + z * (kCos16 + z * kCos18))))));
  const DoubleDouble a = fastTwoSum(1.0, -0.5 * square.hi);
  const DoubleDouble b = fastTwoSum(a.hi, quartic.hi);
  return b.hi + (b.lo + ((a.lo - 0.5 * square.lo) + (quartic.lo + rest)));
}

// --- exp, log ----------------------------------------------------------

// Beyond these, exp overflows or underflows to zero (ln(DBL_MAX) is about
// 709.7827, ln(2^-1075) about -745.1332).
constexpr double kExpOverflow = 709.79;
constexpr double kExpUnderflow = -745.14;

// (hi + lo) * 2^e, rounded once, also where the result is subnormal.
// hi + lo lies in [0.99, 2.01].
double scaleByPowerOfTwo(double hi, double lo, int e) {
  if (e >= -1021 && e <= 1023) return (hi + lo) * powerOfTwo(e);
  if (e > 1023) return (hi + lo) * powerOfTwo(1023) * 2.0;
  // Subnormal or nearly: first scale to just above 2^-1022's unit, exactly.
  const double a = hi * powerOfTwo(e + 1022);
  const double b = lo * powerOfTwo(e + 1022);
  if (a >= 1.0) return (a + b) * 0x1p-1022;
  // 1 + a has the subnormal spacing in its last place, so the rounding of
  // this sum is the only one.
  const DoubleDouble u = twoSum(1.0, a);
  return ((u.hi + (u.lo + b)) - 1.0) * 0x1p-1022;
}

// exp(hi + lo) with |lo| <= ulp(hi), for kExpUnderflow <= hi <= kExpOverflow:
// x = k ln2/128 + r, exp(x) = 2^(k/128) exp(r) with |r| <= ln2/256.
double expOf(double hi, double lo) {
  const double* piece = tables::kLn2Over128Pieces;
  const double k = nearestInteger(hi * tables::k128OverLn2);
  const int ki = static_cast<int>(k);
  const double t = hi - k * piece[0];  // exact
  DoubleDouble r = twoSum(t, -k * piece[1]);
  r = twoSum(r.hi, r.lo + (lo - k * piece[2]));
  const double rh = r.hi;
  const double rl = r.lo;
  // exp(r) - 1 = rh + tail; the series ends at r^5/120 (next term < 2^-70).
  const double tail = rl + rh * rl + rh * rh * (0.5 + rh * (1.0 / 6 + rh * (1.0 / 24 + rh * (1.0 / 120))));
  const DoubleDouble& scale = tables::kExp2Table[ki & 127];
  const DoubleDouble p = twoProduct(scale.hi, rh);
  const double rest = p.lo + scale.hi * tail + scale.lo * (rh + tail) + scale.lo;
  const DoubleDouble s = fastTwoSum(scale.hi, p.hi);
  return scaleByPowerOfTwo(s.hi, s.lo + rest, ki >> 7);
}

constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;

// ln x as a double-double, relative error below 2^-70, for finite x > 0:
// x = 2^e m with m in [sqrt(1/2), sqrt(2)), m = (1 + r) / inverse_j with
// inverse_j near 1/(1 + j/256), so |r| < 2^-8.5 and
// ln x = e ln2 - ln(inverse_j) + ln(1 + r).
DoubleDouble logOf(double x) {
  int e = 0;
  if (x < 0x1p-1022) {
    x *= 0x1p54;
    e = -54;
  }
  const std::uint64_t bits = toBits(x);
  e += static_cast<int>(bits >> 52) - 1023;
  double m = fromBits((bits & kMantissaMask) | 0x3FF0000000000000);
  if (m > kSqrt2) {
    m *= 0.5;
    ++e;
  }
  const int j = static_cast<int>(nearestInteger((m - 1.0) * 256.0));
  const tables::LogEntry& entry = tables::kLogTable[j - tables::kLogTableFirst];
  const DoubleDouble product = twoProduct(m, entry.inverse);
  const DoubleDouble r = twoSum(product.hi - 1.0, product.lo);  // r = m * inverse - 1, exactly
  const double rh = r.hi;
  DoubleDouble square = twoProduct(rh, rh);
  square.lo += 2.0 * rh * r.lo;
  // ln(1 + r) = r - r^2/2 + r^3 (1/3 - r/4 + ... + r^6/9).
  const double tail =
      square.hi * rh *
      (1.0 / 3 +
       rh * (-1.0 / 4 + rh * (1.0 / 5 + rh * (-1.0 / 6 + rh * (1.0 / 7 + rh * (-1.0 / 8 + rh * (1.0 / 9)))))));
  const double fe = e;
  const DoubleDouble a = twoSum(fe * tables::kLn2Hi, entry.minusLog.hi);  // fe * kLn2Hi is exact
  const DoubleDouble b = twoSum(a.hi, rh);
  const DoubleDouble c = twoSum(b.hi, -0.5 * square.hi);
  const double lo = (a.lo + b.lo + c.lo) + (fe * tables::kLn2Lo + entry.minusLog.lo) + (r.lo - 0.5 * square.lo) + tail;
  return fastTwoSum(c.hi, lo);
}

// --- atan2 ---------------------------------------------------------------

// arctan(hi + lo) as a double-double for 0 <= hi + lo <= 1:
// arctan t = arctan c + arctan((t - c)/(1 + t c)) with c = i/64 nearest t.
DoubleDouble atanOf(double th, double tl) {
  const int i = static_cast<int>(nearestInteger(th * 64.0));
  DoubleDouble d = {th, tl};
  if (i > 0) {
    const double c = i * (1.0 / 64);
    const DoubleDouble numerator = twoSum(th - c, tl);  // th - c is exact
    DoubleDouble tc = twoProduct(th, c);
    tc.lo += tl * c;
    DoubleDouble denominator = fastTwoSum(1.0, tc.hi);
    denominator.lo += tc.lo;
    const double q = numerator.hi / denominator.hi;
    const DoubleDouble back = twoProduct(q, denominator.hi);
    const double remainder = ((numerator.hi - back.hi) - back.lo) + (numerator.lo - q * denominator.lo);
    d = {q, remainder / denominator.hi};
  }
  // |d| <= 1/128: the series ends at d^9/9 (next term < 2^-70 relatively).
  const double z = d.hi * d.hi;
  const double tail = d.hi * z * (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9))));
  const DoubleDouble& base = tables::kAtanTable[i];
  const DoubleDouble s = twoSum(base.hi, d.hi);
  return fastTwoSum(s.hi, s.lo + (base.lo + (d.lo + tail)));
}

// atan2 for y >= 0 (the caller restores the sign); ay, ax finite, nonzero.
double atan2Finite(double ay, double ax, bool xNegative) {
  const bool steep = ay > ax;
  double num = steep ? ax : ay;
  double den = steep ? ay : ax;
  DoubleDouble t;
  if (num < den * 0x1p-60) {
    t = {num / den, 0.0};  // arctan t = t to far below an ulp
  } else {
    // Scaling both by a power of two keeps the products below exact.
    if (den < 0x1p-500) {
      num *= 0x1p600;
      den *= 0x1p600;
    } else if (den > 0x1p500) {
      num *= 0x1p-600;
      den *= 0x1p-600;
    }
    const double q = num / den;
    const DoubleDouble back = twoProduct(q, den);
    t = {q, ((num - back.hi) - back.lo) / den};
  }
  const DoubleDouble a = atanOf(t.hi, t.lo);
  if (!xNegative) return steep ? differenceRounded(tables::kPiOver2, a) : a.hi;
  return steep ? sumRounded(tables::kPiOver2, a) : differenceRounded(tables::kPi, a);
}

bool isInteger(double y) { return std::floor(y) == y; }

// y is an odd integer (every double of magnitude 2^53 or more is even).
bool isOddInteger(double y) { return magnitude(y) < 0x1p53 && isInteger(y) && !isInteger(y * 0.5); }

}  // namespace

double sin(double x) {
  const double ax = magnitude(x);
  if (!(ax < kInfinity)) return kNaN;
  if (ax < 0x1p-27) return x;  // sin x = x - x^3/6 rounds to x
  if (ax <= tables::kPiOver4.hi) return sinKernel(x, 0.0);
  const ReducedAngle r = reduceAngle(ax);
  double v = (r.quadrant & 1) ? cosKernel(r.hi, r.lo) : sinKernel(r.hi, r.lo);
  if (r.quadrant & 2) v = -v;
  return signBit(x) ? -v : v;
}

double cos(double x) {
  const double ax = magnitude(x);
  if (!(ax < kInfinity)) return kNaN;
  if (ax < 0x1p-27) return 1.0;  // cos x = 1 - x^2/2 rounds to 1
  if (ax <= tables::kPiOver4.hi) return cosKernel(ax, 0.0);
  const ReducedAngle r = reduceAngle(ax);
  switch (r.quadrant) {
    case 0:
      return cosKernel(r.hi, r.lo);
    case 1:
      return -sinKernel(r.hi, r.lo);
    case 2:
      return -cosKernel(r.hi, r.lo);
    default:
      return sinKernel(r.hi, r.lo);
  }
}

double atan2(double y, double x) {
  if (isNaN(x) || isNaN(y)) return kNaN;
  const double ay = magnitude(y);
  const double ax = magnitude(x);
  const bool xNegative = signBit(x);
  double angle = 0;  // the angle for |y|; y's sign is applied below
  if (ay == 0) {
    angle = xNegative ? tables::kPi.hi : 0.0;
  } else if (ax == kInfinity) {
    if (ay == kInfinity) {
      angle = xNegative ? tables::kThreePiOver4.hi : tables::kPiOver4.hi;
    } else {
      angle = xNegative ? tables::kPi.hi : 0.0;
    }
  } else if (ax == 0 || ay == kInfinity) {
    angle = tables::kPiOver2.hi;
  } else {
    angle = atan2Finite(ay, ax, xNegative);
  }
  return signBit(y) ? -angle : angle;
}

double exp(double x) {
  if (isNaN(x)) return kNaN;
  if (x > kExpOverflow) return kInfinity;
  if (x < kExpUnderflow) return 0.0;
  return expOf(x, 0.0);
}

double log(double x) {
  if (isNaN(x) || x < 0) return kNaN;
  if (x == 0) return -kInfinity;
  if (x == kInfinity) return x;
  return logOf(x).hi;
}

double pow(double x, double y) {
  if (y == 0 || x == 1.0) return 1.0;
  if (isNaN(x) || isNaN(y)) return kNaN;
  const double ax = magnitude(x);
  const double ay = magnitude(y);
  const bool negativeResult = signBit(x) && isOddInteger(y);
  if (ay == kInfinity) {
    if (ax == 1.0) return 1.0;  // (-1)^(+-inf)
    return (ax > 1.0) == (y > 0) ? kInfinity : 0.0;
  }
  double v = 0;
  if (ax == 0) {
    v = y < 0 ? kInfinity : 0.0;
  } else if (ax == kInfinity) {
    v = y < 0 ? 0.0 : kInfinity;
  } else if (x < 0 && !isInteger(y)) {
    return kNaN;
  } else if (ax == 1.0) {
    v = 1.0;  // x = -1 and y an integer
  } else if (ay > 0x1p64) {
    // |ln x| >= 2^-54 for every double x != 1, so |y ln x| > 2^10.
    v = (ax > 1.0) == (y > 0) ? kInfinity : 0.0;
  } else {
    const DoubleDouble l = logOf(ax);
    DoubleDouble p = twoProduct(y, l.hi);
    p.lo += y * l.lo;
    if (p.hi > kExpOverflow) {
      v = kInfinity;
    } else if (p.hi < kExpUnderflow) {
      v = 0.0;
    } else {
      v = expOf(p.hi, p.lo);
    }
  }
  return negativeResult ? -v : v;
}

double jsRound(double x) {
  // Magnitudes from 2^52 on are integers already (as are infinities); NaN
  // stays as it is. Below, x - floor(x) is exact, unlike x + 0.5.
  if (!(magnitude(x) < 0x1p52)) return x;
  const double f = std::floor(x);
  const double r = x - f >= 0.5 ? f + 1.0 : f;
  return (r == 0 && signBit(x)) ? -0.0 : r;
}

}  // namespace engine::num
