// Affine transforms of the design plane: [a, b, c, d, e, f] maps (x, y) to
// (a x + c y + e, b x + d y + f).
//
//   Affine m = composeAffine(translation(5, 0), rotation(90, {0, 0}));
//   Point q = applyAffine(m, {1, 0});          // (5, 1)
//   Result<Affine> inv = invertAffine(m);
#pragma once

#include <array>

#include "engine/geometry/point.h"
#include "engine/result.h"

namespace engine::geometry {

using Affine = std::array<double, 6>;

inline constexpr Affine kIdentity = {1, 0, 0, 1, 0, 0};

Point applyAffine(const Affine& m, Point p);
// m after n: applyAffine(composeAffine(m, n), p) == applyAffine(m, applyAffine(n, p)).
Affine composeAffine(const Affine& m, const Affine& n);
// Fails with "singular affine transform" when the determinant is not finite
// or its magnitude is below 1e-12.
Result<Affine> invertAffine(const Affine& m);
// The direction of the image of a unit vector at angleDeg, in degrees in [0, 360).
double affineAngle(const Affine& m, double angleDeg);

Affine translation(double dx, double dy);
// A rotation by angleDeg (degrees, y down) about a centre.
Affine rotation(double angleDeg, Point centre);
// The point rotated by radians about a centre.
Point rotatePoint(Point p, double radians, Point centre = {0, 0});

inline constexpr double kPi = 3.14159265358979323846;
inline double degToRad(double deg) { return deg * (kPi / 180); }
inline double radToDeg(double rad) { return rad * (180 / kPi); }

}  // namespace engine::geometry
