/*
 * Turns SVG path data into sub-paths of anchors with optional handles. PathParser::run reads a
 * command letter and passes it to segment, which reads one set of parameters and calls lineTo,
 * cubicTo, arcTo or closePath to extend the sub-path in progress. Quadratic curves and arcs are
 * stored as cubics. The position, the start of the sub-path and the last control point carry over
 * between commands, so the order of updates matters. After a successful parse, markSmoothAnchors
 * decides which anchors are smooth.
 */
#include "engine/import/path_data.h"

#include <cmath>
#include <optional>
#include <string>

#include "engine/geometry/affine.h"
#include "engine/geometry/numeric.h"
#include "engine/import/curves.h"
#include "engine/import/number_scan.h"
#include "engine/model/corner_anchor.h"

namespace engine::import {

namespace {

using geometry::Point;
using model::Anchor;
using model::Subpath;

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == ','; }
bool startsNumber(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; }

constexpr std::string_view kCommands = "MLHVCSQTAZmlhvcsqtaz";

class PathParser {
 public:
  explicit PathParser(std::string_view d) : s_(d) {}

  // Data that is empty or only separators gives an empty path, not an error.
  Result<model::Path> run() {
    skip();
    if (i_ >= s_.size()) return path_;
    if (s_[i_] != 'M' && s_[i_] != 'm')
      return fail(i_, std::string("path data must start with M (got '") + s_[i_] + "')");
    char command = 0;
    // Separators are skipped before the bounds test, so trailing white space ends the loop
    // cleanly.
    while (skip(), i_ < s_.size()) {
      const char c = s_[i_];
      if (kCommands.find(c) != std::string_view::npos) {
        command = c;
        ++i_;
      } else if (startsNumber(c) && command != 0 && command != 'Z' && command != 'z') {
        // "M0 0 10 0 10 10" is thus one move and two lines.
        if (command == 'M') command = 'L';  // a repeated M draws lines
        if (command == 'm') command = 'l';
      } else if (startsNumber(c)) {
        return fail(i_, std::string("expected command letter, got '") + c + "'");
      } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        return fail(i_, std::string("unknown command '") + c + "'");
      } else {
        return fail(i_, std::string("expected command letter, got '") + c + "'");
      }
      if (!segment(command)) return *error_;
    }
    finishSubpath();
    return path_;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
  std::optional<Error> error_;
  model::Path path_;
  Subpath sub_;
  bool open_ = false;  // sub_ holds a started sub-path
  Point current_, start_;
  char previous_ = 0;  // the last segment command, upper case
  Point lastControl_;  // its last cubic (C, S) or quadratic (Q, T) control point

  // Stores the error as well as returning it: run can return it directly, while the readers below
  // report failure by an empty optional or false, and run then takes error_.
  Error fail(std::size_t at, const std::string& message) {
    error_ = makeError("svg.pathData", "SVG path data error at offset " + std::to_string(at) + ": " + message);
    return *error_;
  }

  void skip() {
    while (i_ < s_.size() && isSeparator(s_[i_])) ++i_;
  }

  std::optional<double> number() {
    skip();
    const auto n = scanNumber(s_, i_);
    if (!n) {
      fail(i_, "expected number");
      return std::nullopt;
    }
    if (!n->valid) {
      fail(i_, "invalid number '" + std::string(s_.substr(i_, n->end - i_)) + "'");
      return std::nullopt;
    }
    i_ = n->end;
    return n->value;
  }

  // Takes a single character, because flags may be written without separators: in "0110" after the
  // rotation, the flags are 0 and 1 and the next number is 10.
  std::optional<bool> flag() {
    skip();
    if (i_ < s_.size() && (s_[i_] == '0' || s_[i_] == '1')) return s_[i_++] == '1';
    fail(i_, "expected arc flag 0 or 1");
    return std::nullopt;
  }

  // A sub-path with one anchor is dropped, so in "M1 1 M5 5 L9 5" the first move leaves nothing.
  void finishSubpath() {
    if (open_ && sub_.anchors.size() >= 2) path_.subpaths.push_back(std::move(sub_));
    sub_ = {};
    open_ = false;
  }

  // After Z no sub-path is open, so a drawing command that follows without M starts a new one at
  // the current point, which closePath has set to the old start.
  void ensureStarted() {
    if (open_) return;
    sub_ = {};
    sub_.anchors.push_back(model::cornerAnchor(current_));
    start_ = current_;
    open_ = true;
  }

  void lineTo(Point p) {
    ensureStarted();
    sub_.anchors.push_back(model::cornerAnchor(p));
    current_ = p;
  }

  void cubicTo(Point c1, Point c2, Point p) {
    ensureStarted();
    appendCubic(sub_, {current_, c1, c2, p});
    current_ = p;
  }

  // False when the arc's centre form overflows (end points or radii near the
  // largest doubles): such an arc has no shape to draw.
  bool arcTo(double rx, double ry, double rotationDeg, bool large, bool sweep, Point p) {
    const Point p0 = current_;
    if (distance(p0, p) == 0) return true;  // equal end points draw nothing
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) {
      lineTo(p);
      return true;
    }
    // End points to centre (the SVG implementation notes), in the frame
    // rotated by the ellipse's angle.
    const double phi = geometry::degToRad(rotationDeg);
    const double cp = num::cos(phi), sp = num::sin(phi);
    const double dx = (p0.x - p.x) / 2, dy = (p0.y - p.y) / 2;
    const double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
    // Above 1 the radii are too small to reach both end points and are scaled up by the root. With
    // both radii 5 and end points 20 apart, lambda is 100 / 25 = 4, so the radii become 10.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
      const double k = std::sqrt(lambda);
      rx *= k;
      ry *= k;
    }
    // This local shares its name with the namespace num; num::atan2 below still works because
    // lookup before :: ignores variables.
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After scaling, the numerator should be zero and rounding can make it slightly negative; the
    // max keeps the root from giving NaN.
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // Two centres fit the end points; the two flags choose between them through this sign.
    if (large == sweep) coef = -coef;
    const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    // Rotates the centre back out of the ellipse's frame and adds the middle of the chord.
    const Point centre{cp * cxp - sp * cyp + (p0.x + p.x) / 2, sp * cxp + cp * cyp + (p0.y + p.y) / 2};
    const auto angle = [](Point a, Point b) { return num::atan2(cross(a, b), dot(a, b)); };
    const Point a{(x1 - cxp) / rx, (y1 - cyp) / ry}, b{(-x1 - cxp) / rx, (-y1 - cyp) / ry};
    const double theta = angle({1, 0}, a);
    double span = angle(a, b);
    // atan2 gives the short way round, so the span is turned to match the sweep flag: -pi/2 with
    // sweep set becomes 3pi/2.
    if (!sweep && span > 0) span -= 2 * geometry::kPi;
    if (sweep && span < 0) span += 2 * geometry::kPi;
    // Checked before the arc is split or the sub-path is touched, so a refused arc adds no
    // anchors.
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
        !std::isfinite(theta) || !std::isfinite(span)) {
      return false;
    }
    // The two vectors are the ellipse's half axes, turned by phi.
    const ArcFrame frame{centre, {cp * rx, sp * rx}, {-sp * ry, cp * ry}};
    const auto pieces = arcCubics(frame, theta, span, arcPieceCount(span, 1));
    ensureStarted();
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      Cubic c = pieces[k];
      if (k + 1 == pieces.size()) c.p3 = p;  // end exactly where the data says
      appendCubic(sub_, c);
    }
    current_ = p;
    return true;
  }

  void closePath() {
    if (open_) {
      // When the data already returned to the start, the last anchor duplicates the first. It is
      // removed and its incoming handle moves to the first, so the closing curve keeps its shape:
      // "M0 0 L10 0 L10 10 L0 0 Z" ends with three anchors.
      if (sub_.anchors.size() > 1 && distance(sub_.anchors.back().p, sub_.anchors.front().p) <= 1e-9) {
        sub_.anchors.front().hIn = sub_.anchors.back().hIn;
        sub_.anchors.pop_back();
      }
      sub_.closed = true;
      finishSubpath();
    }
    current_ = start_;
  }

  // One command's parameters (one repetition).
  bool segment(char command) {
    const bool rel = command >= 'a' && command <= 'z';
    const char up = static_cast<char>(rel ? command - 32 : command);
    // Fixed for the whole segment, so the control points and the end point of a relative curve are
    // all offsets from the same starting point.
    const Point base = rel ? current_ : Point{0, 0};
    const auto point = [&]() -> std::optional<Point> {
      const auto x = number();
      if (!x) return std::nullopt;
      const auto y = number();
      if (!y) return std::nullopt;
      return Point{base.x + *x, base.y + *y};
    };
    // Mirrors the last control point through the current one: at (10,0) with last control (8,3) it
    // gives (12,-3). After a command of another kind it is the current point itself.
    const auto reflected = [&](char kind1, char kind2) {
      return (previous_ == kind1 || previous_ == kind2) ? current_ * 2 - lastControl_ : current_;
    };
    switch (up) {
      case 'M': {
        const auto p = point();
        if (!p) return false;
        finishSubpath();
        current_ = *p;
        ensureStarted();
        break;
      }
      case 'L': {
        const auto p = point();
        if (!p) return false;
        lineTo(*p);
        break;
      }
      case 'H': {
        const auto x = number();
        if (!x) return false;
        lineTo({base.x + *x, current_.y});
        break;
      }
      case 'V': {
        const auto y = number();
        if (!y) return false;
        lineTo({current_.x, base.y + *y});
        break;
      }
      case 'C': {
        const auto c1 = point();
        if (!c1) return false;
        const auto c2 = point();
        if (!c2) return false;
        const auto p = point();
        if (!p) return false;
        cubicTo(*c1, *c2, *p);
        lastControl_ = *c2;
        break;
      }
      case 'S': {
        const Point c1 = reflected('C', 'S');
        const auto c2 = point();
        if (!c2) return false;
        const auto p = point();
        if (!p) return false;
        cubicTo(c1, *c2, *p);
        lastControl_ = *c2;
        break;
      }
      case 'Q':
      case 'T': {
        std::optional<Point> q;
        if (up == 'Q') {
          q = point();
          if (!q) return false;
        } else {
          q = reflected('Q', 'T');
        }
        const auto p = point();
        if (!p) return false;
        const Point from = current_;
        // Raises the quadratic to a cubic with the same shape: from (0,0) over (3,3) to (6,0) the
        // cubic's control points are (2,2) and (4,2).
        cubicTo(from + (*q - from) * (2.0 / 3), *p + (*q - *p) * (2.0 / 3), *p);
        // Keeps the quadratic's own control point, since a following T mirrors that and not the
        // cubic's.
        lastControl_ = *q;
        break;
      }
      case 'A': {
        skip();
        // Remembers where the parameters begin, because i_ is past them when arcTo fails.
        const std::size_t at = i_;
        const auto rx = number();
        if (!rx) return false;
        const auto ry = number();
        if (!ry) return false;
        const auto rotation = number();
        if (!rotation) return false;
        const auto large = flag();
        if (!large) return false;
        const auto sweep = flag();
        if (!sweep) return false;
        const auto p = point();
        if (!p) return false;
        if (!arcTo(*rx, *ry, *rotation, *large, *sweep, *p)) {
          fail(at, "arc too large");
          return false;
        }
        break;
      }
      case 'Z':
        closePath();
        break;
    }
    // Set after the switch, since reflected needs the command before this one.
    previous_ = up;
    return true;
  }
};

// The unit direction of an anchor's incoming or outgoing side, or nothing
// when it is shorter than 1e-9.
std::optional<Point> sideDirection(Point from, Point to) {
  const Point d = to - from;
  if (geometry::length(d) <= 1e-9) return std::nullopt;
  return geometry::normalized(d);
}

}  // namespace

Result<model::Path> parsePathData(std::string_view data) {
  auto path = PathParser(data).run();
  if (path) markSmoothAnchors(*path);
  return path;
}

// An anchor is smooth when the path goes through it with a turn of at most 2 degrees and at least
// one side has a handle. The ends of an open sub-path stay corners.
void markSmoothAnchors(model::Path& path) {
  for (Subpath& sub : path.subpaths) {
    const std::size_t n = sub.anchors.size();
    for (std::size_t i = 0; i < n; ++i) {
      Anchor& a = sub.anchors[i];
      a.smooth = false;
      if (!a.hIn && !a.hOut) continue;
      if (!sub.closed && (i == 0 || i + 1 == n)) continue;
      // Neighbours wrap round the sub-path; adding n first keeps the unsigned index from going
      // below zero, so i = 0 of 4 gives 3.
      const Point prev = sub.anchors[(i + n - 1) % n].p, next = sub.anchors[(i + 1) % n].p;
      // A side without a handle is straight, so its direction comes from the neighbouring anchor.
      const auto in = sideDirection(a.hIn.value_or(prev), a.p);
      const auto out = sideDirection(a.p, a.hOut.value_or(next));
      if (!in || !out) continue;
      // Same way and within 2 degrees: the angle between them by atan2, not acos.
      const double turn = num::atan2(std::fabs(cross(*in, *out)), dot(*in, *out));
      // A path that doubles back has a turn of pi and stays a corner.
      a.smooth = turn <= geometry::degToRad(2);
    }
  }
}

}  // namespace engine::import
