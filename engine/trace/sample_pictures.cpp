/*
 * Paints pictures into one RGBA buffer, shape over shape. Each shape method hands paint a bounding
 * box and a test for points inside; paint samples the test and blends the colour into the buffer,
 * so the order of calls decides what stays visible. The two picture functions lay their shapes out
 * on a 1000-unit square and scale it to the requested size.
 */
#include "engine/trace/sample_pictures.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"

namespace engine::trace {

using geometry::Point;

// The casts keep the low byte of each shift, so 0xf4f1e8 is stored as f4, f1, e8.
Canvas::Canvas(int width, int height, std::uint32_t rgb, std::uint8_t alpha) {
  img_.width = width;
  img_.height = height;
  img_.data.resize(img_.pixels() * 4);
  for (std::size_t i = 0; i < img_.pixels(); ++i) {
    img_.data[i * 4] = static_cast<std::uint8_t>(rgb >> 16);
    img_.data[i * 4 + 1] = static_cast<std::uint8_t>(rgb >> 8);
    img_.data[i * 4 + 2] = static_cast<std::uint8_t>(rgb);
    img_.data[i * 4 + 3] = alpha;
  }
}

// The box must enclose the shape, since nothing outside it is tested or painted. It is clipped to
// the canvas, so shapes may hang over the edge.
template <typename Inside>
void Canvas::paint(double x0, double y0, double x1, double y1, std::uint32_t rgb, Inside inside) {
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0))), iy0 = std::max(0, static_cast<int>(std::floor(y0)));
  const int ix1 = std::min(img_.width - 1, static_cast<int>(std::ceil(x1))),
            iy1 = std::min(img_.height - 1, static_cast<int>(std::ceil(y1)));
  const double channel[3] = {static_cast<double>(rgb >> 16 & 255), static_cast<double>(rgb >> 8 & 255),
                             static_cast<double>(rgb & 255)};
  for (int y = iy0; y <= iy1; ++y) {
    for (int x = ix0; x <= ix1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        // Samples sit at 0.125, 0.375, 0.625 and 0.875 on each axis, so a rect from 120 to 420
        // fills pixels 120 to 419 and misses 420.
        for (int sx = 0; sx < 4; ++sx) hits += inside(Point{x + (sx + 0.5) / 4, y + (sy + 0.5) / 4});
      }
      // Leaving here also keeps alpha above 0 for the division below, even on a transparent
      // canvas.
      if (hits == 0) continue;
      // The shape's colour over what is there, by coverage (straight alpha).
      const double k = hits / 16.0;
      std::uint8_t* p = &img_.data[(static_cast<std::size_t>(y) * img_.width + x) * 4];
      // With 8 hits, an opaque pixel gets the average of both colours; on a transparent one below
      // is 0, so the shape's colour stays pure and its alpha becomes 128.
      const double below = p[3] / 255.0 * (1 - k), alpha = k + below;
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<std::uint8_t>(std::lround((channel[c] * k + p[c] * below) / alpha));
      p[3] = static_cast<std::uint8_t>(std::lround(255 * alpha));
    }
  }
}

void Canvas::disc(Point c, double r, std::uint32_t rgb) {
  paint(c.x - r, c.y - r, c.x + r, c.y + r, rgb, [&](Point p) { return distance(p, c) <= r; });
}

void Canvas::ring(Point c, double outer, double inner, std::uint32_t rgb) {
  paint(c.x - outer, c.y - outer, c.x + outer, c.y + outer, rgb, [&](Point p) {
    const double d = distance(p, c);
    return d <= outer && d >= inner;
  });
}

void Canvas::rect(double x0, double y0, double x1, double y1, std::uint32_t rgb) {
  paint(x0, y0, x1, y1, rgb, [&](Point p) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; });
}

// Measuring the distance to the segment rounds both ends by half the width.
void Canvas::stroke(Point a, Point b, double width, std::uint32_t rgb) {
  const double h = width / 2;
  paint(std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h, std::max(a.y, b.y) + h, rgb,
        [&](Point p) { return geometry::distanceToSegment(p, a, b) <= h; });
}

void Canvas::pixel(int x, int y, std::uint32_t rgb, std::uint8_t alpha) {
  if (x < 0 || y < 0 || x >= img_.width || y >= img_.height) return;
  std::uint8_t* p = &img_.data[(static_cast<std::size_t>(y) * img_.width + x) * 4];
  p[0] = static_cast<std::uint8_t>(rgb >> 16), p[1] = static_cast<std::uint8_t>(rgb >> 8),
  p[2] = static_cast<std::uint8_t>(rgb), p[3] = alpha;
}

RgbaImage eightColorPicture(int size) {
  const double s = size / 1000.0;
  Canvas c(size, size, 0xf4f1e8);
  c.rect(0, 700 * s, size, 1000 * s, 0x2e6b3a);
  c.disc({300 * s, 320 * s}, 220 * s, 0xd83a2f);
  c.disc({640 * s, 380 * s}, 200 * s, 0x2a5fb0);
  // Shares the previous disc's centre, so it has to be painted after it.
  c.ring({640 * s, 380 * s}, 120 * s, 70 * s, 0xf2c230);
  c.stroke({80 * s, 900 * s}, {920 * s, 620 * s}, 40 * s, 0x1b1b1b);
  c.disc({820 * s, 820 * s}, 110 * s, 0x8e44ad);
  c.rect(120 * s, 560 * s, 420 * s, 660 * s, 0xf08a24);
  // The dots run from x = 100 to 925 and reuse two colours from above, which keeps the count at
  // eight.
  for (int k = 0; k < 12; ++k) c.disc({(100 + 75 * k) * s, 120 * s}, 22 * s, k % 2 ? 0xf2c230 : 0x2a5fb0);
  return c.image();
}

RgbaImage lineDrawing(int size) {
  const double s = size / 1000.0;
  Canvas c(size, size, 0xf7f4ee);
  for (int k = 0; k < 6; ++k) c.stroke({60 * s, (120 + 140 * k) * s}, {940 * s, (180 + 120 * k) * s}, 4 * s, 0x222222);
  for (int k = 0; k < 5; ++k)
    c.stroke({(150 + 170 * k) * s, 60 * s}, {(100 + 190 * k) * s, 940 * s}, 3 * s, k % 2 ? 0xc0392b : 0x222222);
  c.ring({500 * s, 500 * s}, 180 * s, 176 * s, 0x222222);
  c.ring({780 * s, 260 * s}, 90 * s, 86.5 * s, 0xc0392b);
  // A spiral of short strokes.
  geometry::Point last{250 * s, 750 * s};
  // Ends at 18 radians, almost three turns, with a radius of 136 units; the strokes' round ends
  // close the joints.
  for (int k = 1; k <= 120; ++k) {
    const double a = k * 0.15, r = (4 + k * 1.1) * s;
    const geometry::Point next{250 * s + r * num::cos(a), 750 * s + r * num::sin(a)};
    c.stroke(last, next, 3 * s, 0x222222);
    last = next;
  }
  return c.image();
}

}  // namespace engine::trace
