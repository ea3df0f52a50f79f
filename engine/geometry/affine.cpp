/*
 * Builds, combines, inverts and applies affine transforms held as six numbers, the first four
 * being the linear part by columns and the last two the shift. Each function is pure, and angles
 * in degrees are converted to radians before the trigonometry.
 */
#include "engine/geometry/affine.h"

#include <cmath>

#include "engine/geometry/numeric.h"

namespace engine::geometry {

Point applyAffine(const Affine& m, Point p) { return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]}; }

Affine composeAffine(const Affine& m, const Affine& n) {
  return {
      m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1],        m[0] * n[2] + m[2] * n[3],
      m[1] * n[2] + m[3] * n[3], m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5],
  };
}

Result<Affine> invertAffine(const Affine& m) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return makeError("geometry.singular", "singular affine transform");
  const double a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
  // The shift is the old one sent through the inverted linear part and negated: inverting
  // translation(5, 0) gives -5.
  return Affine{a, b, c, d, -(a * m[4] + c * m[5]), -(b * m[4] + d * m[5])};
}

double affineAngle(const Affine& m, double angleDeg) {
  const double r = degToRad(angleDeg);
  const double ux = num::cos(r), uy = num::sin(r);
  // The shift is left out, since it does not change directions.
  double deg = radToDeg(num::atan2(m[1] * ux + m[3] * uy, m[0] * ux + m[2] * uy));
  if (deg < 0) deg += 360;
  // A tiny negative angle plus 360 can round to exactly 360, which this brings back to 0.
  if (deg >= 360) deg -= 360;
  return deg;
}

Affine translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }

Affine rotation(double angleDeg, Point centre) {
  const double r = degToRad(angleDeg);
  const double c = num::cos(r), s = num::sin(r);
  // The shift is chosen so that the centre maps to itself.
  return {c, s, -s, c, centre.x - c * centre.x + s * centre.y, centre.y - s * centre.x - c * centre.y};
}

Point rotatePoint(Point p, double radians, Point centre) {
  const double c = num::cos(radians), s = num::sin(radians);
  const Point d = p - centre;
  return {centre.x + d.x * c - d.y * s, centre.y + d.x * s + d.y * c};
}

}  // namespace engine::geometry
