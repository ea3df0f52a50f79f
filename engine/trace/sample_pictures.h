// Deterministic pictures for the tracers' tests, benchmarks and parity
// corpus: a canvas to paint antialiased discs, rectangles and strokes on,
// and the benchmark's picture of eight colours.
//
//   Canvas c(200, 100, 0xffffff);
//   c.disc({50, 50}, 20, 0xff0000);
//   c.stroke({10, 10}, {190, 90}, 3, 0x000000);
//   RgbaImage img = c.image();
#pragma once

#include <cstdint>

#include "engine/geometry/point.h"
#include "engine/trace/trace_input.h"

namespace engine::trace {

class Canvas {
 public:
  // alpha 0 gives a transparent canvas.
  Canvas(int width, int height, std::uint32_t rgb, std::uint8_t alpha = 255);

  // Shapes covering pixel centres with 4 x 4 samples per pixel, blended over what is there.
  void disc(geometry::Point centre, double radius, std::uint32_t rgb);
  void ring(geometry::Point centre, double outer, double inner, std::uint32_t rgb);
  void rect(double x0, double y0, double x1, double y1, std::uint32_t rgb);
  void stroke(geometry::Point a, geometry::Point b, double width, std::uint32_t rgb);
  // Sets one pixel outright.
  void pixel(int x, int y, std::uint32_t rgb, std::uint8_t alpha = 255);

  const RgbaImage& image() const { return img_; }

 private:
  RgbaImage img_;
  template <typename Inside>
  void paint(double x0, double y0, double x1, double y1, std::uint32_t rgb, Inside inside);
};

// A size x size picture of eight colours: a background, overlapping discs,
// rings and bands, antialiased at their edges.
RgbaImage eightColorPicture(int size);

// A size x size ink drawing on paper: black and red strokes, crossings,
// loops and a spiral, for centre-line tracing.
RgbaImage lineDrawing(int size);

}  // namespace engine::trace
