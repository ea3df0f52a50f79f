// The engine's numeric floor: elementary functions that give the same bits
// in every build.
//
// The C library's sin, cos, ... differ between glibc (native) and musl
// (emscripten) in the last bit, and one bit is enough for two stitch plans to
// differ. Every engine module calls these instead of <cmath>'s:
//
//   double a = num::atan2(dy, dx);
//   double x = r * num::cos(a);
//
// Each is accurate to within 1 ulp of the correctly rounded result over its
// whole domain (about 0.52 ulp at worst) and follows IEEE-754 for the
// special values (NaN, infinities, signed zeros) as the C library does.
// Every NaN they return is the one quiet NaN 0x7ff8000000000000, whatever
// NaN went in, so that NaNs too have the same bits in every build.
#pragma once

namespace engine::num {

double sin(double x);
double cos(double x);
double atan2(double y, double x);
double exp(double x);
double log(double x);
double pow(double x, double y);

// Rounds as JavaScript's Math.round: halves go up (towards +infinity),
// floor(x + 0.5), with -0.5 giving -0 and NaN staying NaN.
double jsRound(double x);

}  // namespace engine::num
