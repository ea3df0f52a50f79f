/*
 * Reads an SVG document into a flat list of stitch objects with a colour palette and warnings.
 * importSvg parses the XML, takes the scale to millimetres from the root and lets SvgWalker go
 * down the tree, handing each child a copy of the drawing state. For a shape, geometryOf builds
 * the path in user units, and shape transforms it and files it as a fill, satin or running stitch.
 * Elements that can't be used are skipped, mostly with a warning, while a failed region split ends
 * the whole import. finish must run after the walk, because it reports the totals.
 */
#include "engine/import/svg_import.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "engine/geometry/affine.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/region.h"
#include "engine/geometry/numeric.h"
#include "engine/import/curves.h"
#include "engine/import/number_scan.h"
#include "engine/import/path_data.h"
#include "engine/import/svg_color.h"
#include "engine/import/svg_regions.h"
#include "engine/import/xml.h"
#include "engine/model/shapes.h"
#include "engine/model/thread_color.h"
#include "engine/model/corner_anchor.h"

namespace engine::import {

namespace {

using geometry::Affine;
using geometry::Point;
using model::Anchor;
using model::Path;
using model::Subpath;

// Length of a corner's handles as a share of its radius: a radius of 10 gives handles of about
// 5.52.
constexpr double kRoundCorner = 0.5522847498307936;
// Ratio of the larger to the smaller axis scale above which a stroke width counts as ambiguous; 5
// percent is tolerated.
constexpr double kUnevenScale = 1.05;

// Skipped with their whole subtree and without a warning, unlike names missing from all three
// lists, which walk reports as unsupported.
constexpr std::string_view kNeverDrawn[] = {
    "defs", "symbol",   "clipPath",  "mask",           "marker",         "pattern", "style",  "title",
    "desc", "metadata", "namedview", "linearGradient", "radialGradient", "filter",  "script", "foreignObject"};
constexpr std::string_view kContainers[] = {"g", "svg", "a", "switch"};
constexpr std::string_view kShapes[] = {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"};

template <std::size_t N>
bool among(std::string_view name, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

std::string trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n\f");
  if (a == std::string_view::npos) return "";
  const std::size_t b = s.find_last_not_of(" \t\r\n\f");
  return std::string(s.substr(a, b - a + 1));
}

// Changes ASCII letters only, so the bytes of other UTF-8 characters pass through untouched.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

std::string numberText(double v) { return num::numberToText(v); }

// The inherited drawing state of an element.
struct DrawState {
  // Empty means no fill. The default is black, but shape uses that default only when there is no
  // stroke; see fillSet.
  std::optional<std::uint32_t> fill = 0x000000;
  // True once this element or an ancestor has given a fill, "none" included. It tells a chosen
  // black from the default one.
  bool fillSet = false;
  std::optional<std::uint32_t> stroke;
  // In user units as written; shape scales it by the matrix. Empty when no positive width was
  // given, which makes a stroke a running stitch.
  std::optional<double> strokeWidth;
  // From the element's user units to millimetres: walk starts with the document transform and
  // composes each element's own transform onto it.
  Affine matrix = geometry::kIdentity;
};

// The element's presentation: style properties over attributes of the same name.
class Presentation {
 public:
  // Parses the style attribute once into lower-cased property names, so get must be asked with
  // lower-case names. A property written twice keeps its last value. The element is held by
  // reference and must outlive this object.
  explicit Presentation(const XmlElement& el) : el_(el) {
    if (const std::string* style = el.attribute("style")) {
      std::size_t i = 0;
      while (i < style->size()) {
        std::size_t end = style->find(';', i);
        if (end == std::string::npos) end = style->size();
        const std::string_view item = std::string_view(*style).substr(i, end - i);
        const std::size_t colon = item.find(':');
        if (colon != std::string_view::npos) {
          std::string value = trim(item.substr(colon + 1));
          // The length test comes first because size() - 10 would wrap round for shorter values.
          // "red !important" becomes "red".
          if (value.size() >= 10 && lower(value.substr(value.size() - 10)) == "!important")
            value = trim(value.substr(0, value.size() - 10));
          style_[lower(trim(item.substr(0, colon)))] = value;
        }
        i = end + 1;
      }
    }
  }
  std::optional<std::string> get(const std::string& name) const {
    // A style property wins even when its value is empty; the attribute is then not consulted.
    if (const auto it = style_.find(name); it != style_.end()) return it->second;
    if (const std::string* a = el_.attribute(name)) return trim(*a);
    return std::nullopt;
  }

 private:
  const XmlElement& el_;
  std::map<std::string, std::string> style_;
};

// The leading number of an attribute (units after it ignored), 0 when missing.
double numberAttr(const XmlElement& el, std::string_view name) {
  const std::string* a = el.attribute(name);
  if (!a) return 0;
  const std::string t = trim(*a);
  const auto n = scanNumber(t, 0);
  return n && n->valid ? n->value : 0;
}

// Numbers separated by white space and commas; nothing when one is not a number.
std::optional<std::vector<double>> numberList(std::string_view text) {
  // Blank text gives an empty list, not a failure, so callers must check the count themselves.
  std::vector<double> out;
  std::size_t i = 0;
  const auto sep = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == ','; };
  for (;;) {
    while (i < text.size() && sep(text[i])) ++i;
    if (i >= text.size()) return out;
    const auto n = scanNumber(text, i);
    // A number may be followed directly by a sign or a point, as in "10-5" (10 and -5) or "1.5.5"
    // (1.5 and 0.5). Anything else glued to it, such as "10px", rejects the whole list.
    if (!n || !n->valid ||
        (n->end < text.size() && !sep(text[n->end]) && text[n->end] != '-' && text[n->end] != '+' &&
         text[n->end] != '.')) {
      return std::nullopt;
    }
    out.push_back(n->value);
    i = n->end;
  }
}

Subpath polygonSubpath(const std::vector<Point>& pts, bool closed) {
  Subpath s;
  s.closed = closed;
  for (const Point& p : pts) s.anchors.push_back(model::cornerAnchor(p));
  return s;
}

// Eight anchors, two per corner, starting at the left end of the top edge and going to the right.
// Each has a handle only on its curved side, so the edges between corners stay straight. The
// caller must have limited rx to w / 2 and ry to h / 2, or the edges would run backwards.
Subpath roundedRect(double x, double y, double w, double h, double rx, double ry) {
  const double kx = kRoundCorner * rx, ky = kRoundCorner * ry;
  const auto a = [](Point p, std::optional<Point> in, std::optional<Point> out) { return Anchor{p, in, out, true}; };
  Subpath s;
  s.closed = true;
  s.anchors = {
      a({x + rx, y}, Point{x + rx - kx, y}, std::nullopt),
      a({x + w - rx, y}, std::nullopt, Point{x + w - rx + kx, y}),
      a({x + w, y + ry}, Point{x + w, y + ry - ky}, std::nullopt),
      a({x + w, y + h - ry}, std::nullopt, Point{x + w, y + h - ry + ky}),
      a({x + w - rx, y + h}, Point{x + w - rx + kx, y + h}, std::nullopt),
      a({x + rx, y + h}, std::nullopt, Point{x + rx - kx, y + h}),
      a({x, y + h - ry}, Point{x, y + h - ry + ky}, std::nullopt),
      a({x, y + ry}, std::nullopt, Point{x, y + ry - ky}),
  };
  return s;
}

// Walks the element tree and appends to the result. It keeps references to the result and the
// budget, so both must outlive it; the palette index, group count and line totals cover one
// document, so each import needs a new walker.
class SvgWalker {
 public:
  SvgWalker(ImportResult& out, ImportBudget& budget) : out_(out), budget_(budget) {}

  // Depth-first in document order, which is also the order of the objects. An unusable element
  // returns Ok so that its siblings are still read; an error comes from shape and unwinds the
  // whole recursion.
  Status walk(const XmlElement& el, const DrawState& inherited) {
    if (among(el.name, kNeverDrawn)) return Ok{};
    const Presentation style(el);
    const auto display = style.get("display");
    const auto visibility = style.get("visibility");
    if ((display && lower(*display) == "none") ||
        (visibility && (lower(*visibility) == "hidden" || lower(*visibility) == "collapse"))) {
      return Ok{};
    }
    // A copy, so what this element sets reaches its descendants but not its siblings.
    DrawState state = inherited;
    paint(style, "fill", state.fill, &state.fillSet);
    paint(style, "stroke", state.stroke, nullptr);
    if (const auto w = style.get("stroke-width")) {
      const auto n = scanNumber(*w, 0);
      if (n && n->valid && n->value > 0) state.strokeWidth = n->value;
    }
    // The inherited matrix goes in first and the element's own second. Swapping them would give a
    // different result as soon as a scale or rotation meets a translation.
    if (const auto t = style.get("transform")) state.matrix = geometry::composeAffine(state.matrix, transform(*t));
    if (among(el.name, kContainers)) {
      for (const XmlElement& child : el.children) {
        if (Status s = walk(child, state); !s) return s;
      }
      return Ok{};
    }
    if (!among(el.name, kShapes)) {
      out_.warn("import.svg.unsupportedElement", {{"name", el.name}}, "Unsupported element <" + el.name + "> ignored");
      return Ok{};
    }
    return shape(el, state);
  }

  // Reports the line totals once per document instead of once per line, and says so when the walk
  // has produced no object at all.
  void finish() {
    if (satinLines_ > 0) {
      out_.warn("import.svg.satinLines", {{"count", satinLines_}},
                std::to_string(satinLines_) + " Linie(n) mit Strichbreite als Satin übernommen");
    }
    if (thinLines_ > 0) {
      out_.warn("import.svg.thinLines", {{"count", thinLines_}, {"limit", numberText(kSatinMinWidthMm)}},
                std::to_string(thinLines_) + " Linie(n) dünner als " + numberText(kSatinMinWidthMm) +
                    " mm — als Laufstich übernommen, Satin wäre dort nicht stickbar");
    }
    if (out_.objects.empty()) out_.warn("import.svg.noGeometry", {}, "No importable geometry found in the SVG");
  }

 private:
  ImportResult& out_;
  ImportBudget& budget_;
  // From 0xRRGGBB to the position in out_.colors; color() keeps the two in step.
  std::map<std::uint32_t, std::size_t> colorIndex_;
  std::size_t groups_ = 0;
  int satinLines_ = 0;
  int thinLines_ = 0;

  // Updates one paint slot from the element. A missing, empty or "inherit" value leaves the
  // inherited paint and the set flag as they are, while "none" clears the slot and still counts as
  // set. An unknown paint warns and is taken as black, so the shape is kept.
  void paint(const Presentation& style, const std::string& kind, std::optional<std::uint32_t>& slot, bool* set) {
    const auto v = style.get(kind);
    if (!v || v->empty() || lower(*v) == "inherit") return;
    if (set) *set = true;
    const SvgPaint p = parsePaint(*v);
    if (p.kind == SvgPaint::None) {
      slot.reset();
      return;
    }
    if (p.kind == SvgPaint::Unknown) {
      out_.warn("import.svg.unknownColor", {{"kind", kind}, {"value", *v}},
                kind + "-Farbe '" + *v + "' unbekannt — als Schwarz übernommen");
    }
    slot = p.rgb;
  }

  // The transform list, each function applied in written order after the ones before.
  Affine transform(const std::string& text) {
    Affine m = geometry::kIdentity;
    std::size_t i = 0;
    for (;;) {
      while (i < text.size() &&
             (text[i] == ' ' || text[i] == ',' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
      if (i >= text.size()) return m;
      const std::size_t open = text.find('(', i), close = text.find(')', i);
      const std::string name = trim(std::string_view(text).substr(i, std::min(open, text.size()) - i));
      // Without a matching pair of brackets there is no place to resume, so the rest of the text
      // is dropped. The functions read before it stay in effect.
      if (open == std::string::npos || close == std::string::npos || close < open) {
        out_.warn("import.svg.transformArguments", {{"function", name}},
                  "Invalid transform arguments in '" + name + "' skipped");
        return m;
      }
      // Moves on before the arguments are checked, so that each "continue" below goes to the next
      // function and can't loop on the same one.
      i = close + 1;
      const auto args = numberList(std::string_view(text).substr(open + 1, close - open - 1));
      const std::size_t n = args ? args->size() : 0;
      const auto invalid = [&] {
        out_.warn("import.svg.transformArguments", {{"function", name}},
                  "Invalid transform arguments in '" + name + "' skipped");
      };
      Affine t = geometry::kIdentity;
      if (name == "matrix") {
        if (!args) {
          invalid();
          continue;
        }
        // Values after the sixth are ignored.
        if (n < 6) {
          out_.warn("import.svg.matrixArguments", {{"n", n}},
                    "matrix() with " + std::to_string(n) + " arguments skipped");
          continue;
        }
        t = {(*args)[0], (*args)[1], (*args)[2], (*args)[3], (*args)[4], (*args)[5]};
      } else if (name == "translate" || name == "scale" || name == "rotate" || name == "skewX" || name == "skewY") {
        if (!args || n == 0) {
          invalid();
          continue;
        }
        const std::vector<double>& a = *args;
        if (name == "translate") {
          t = geometry::translation(a[0], n > 1 ? a[1] : 0);
        } else if (name == "scale") {
          // A single factor serves both axes: scale(2) is scale(2, 2).
          t = {a[0], 0, 0, n > 1 ? a[1] : a[0], 0, 0};
        } else if (name == "rotate") {
          // The centre needs both coordinates; with only one given the rotation is about the
          // origin.
          t = geometry::rotation(a[0], n >= 3 ? Point{a[1], a[2]} : Point{0, 0});
        } else {
          const double r = geometry::degToRad(a[0]);
          // The tangent of the angle. skewX(45) gives k of about 1, so the point (0, 10) moves to
          // about (10, 10).
          const double k = num::sin(r) / num::cos(r);
          t = name == "skewX" ? Affine{1, 0, k, 1, 0, 0} : Affine{1, k, 0, 1, 0, 0};
        }
      } else {
        out_.warn("import.svg.unsupportedTransform", {{"name", name}}, "Unsupported transform '" + name + "' skipped");
        continue;
      }
      m = geometry::composeAffine(m, t);
    }
  }

  // The shape's sub-paths in user units, or nothing (with its warning).
  std::optional<Path> geometryOf(const XmlElement& el) {
    // The name must be one of kShapes, which walk has checked; whatever matches none of the
    // branches is read as a path.
    const std::string& name = el.name;
    const auto skipped = [&](const char* key, std::string text) -> std::optional<Path> {
      out_.warn(key, {{"name", name}}, std::move(text));
      return std::nullopt;
    };
    if (name == "rect") {
      const double x = numberAttr(el, "x"), y = numberAttr(el, "y"), w = numberAttr(el, "width"),
                   h = numberAttr(el, "height");
      // Written as a negation so that a NaN is refused along with zero and negative sizes.
      if (!(w > 0) || !(h > 0)) return skipped("import.svg.rectSize", "<rect> with non-positive size skipped");
      const bool hasRx = el.attribute("rx") != nullptr, hasRy = el.attribute("ry") != nullptr;
      double rx = numberAttr(el, "rx"), ry = numberAttr(el, "ry");
      // A radius given for one axis serves both: rx="3" alone makes ry 3 as well. With neither
      // given both are 0 and the corners stay sharp.
      if (!hasRx) rx = ry;
      if (!hasRy) ry = rx;
      // Limits each radius to half its side: rx 8 on a width of 10 becomes 5, and a negative
      // radius becomes 0.
      rx = std::clamp(rx, 0.0, w / 2);
      ry = std::clamp(ry, 0.0, h / 2);
      if (rx > 0 && ry > 0) return Path{{roundedRect(x, y, w, h, rx, ry)}};
      return Path{{polygonSubpath({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, true)}};
    }
    if (name == "circle" || name == "ellipse") {
      const double cx = numberAttr(el, "cx"), cy = numberAttr(el, "cy");
      const double rx = name == "circle" ? numberAttr(el, "r") : numberAttr(el, "rx");
      const double ry = name == "circle" ? rx : numberAttr(el, "ry");
      if (!(rx > 0) || !(ry > 0)) {
        return skipped(name == "circle" ? "import.svg.circleRadius" : "import.svg.ellipseRadius",
                       "<" + name + "> with non-positive radius skipped");
      }
      // Passes the bounding box, not centre and radii: centre (5, 5) with radius 2 gives the box
      // 3, 3, 4, 4.
      return model::generateShapePath("ellipse", {cx - rx, cy - ry, 2 * rx, 2 * ry}, nlohmann::json::object());
    }
    if (name == "line") {
      const Point a{numberAttr(el, "x1"), numberAttr(el, "y1")}, b{numberAttr(el, "x2"), numberAttr(el, "y2")};
      if (a == b) return skipped("import.svg.lineLength", "<line> with zero length skipped");
      return Path{{polygonSubpath({a, b}, false)}};
    }
    if (name == "polyline" || name == "polygon") {
      const std::string* points = el.attribute("points");
      // A missing attribute reads as an empty list and ends in the warning about too few points
      // below.
      auto values = numberList(points ? *points : "");
      if (!values) return skipped("import.svg.invalidPoints", "Invalid points list on <" + name + "> skipped");
      if (values->size() % 2 == 1) {
        out_.warn("import.svg.oddPoints", {{"name", name}},
                  "Odd number of coordinates on <" + name + ">; last value ignored");
        // Keeps the complete pairs: "0,0 10,0 5" loses the 5 and leaves two points.
        values->pop_back();
      }
      std::vector<Point> pts;
      for (std::size_t i = 0; i + 1 < values->size(); i += 2) pts.push_back({(*values)[i], (*values)[i + 1]});
      if (pts.size() < 2) return skipped("import.svg.fewPoints", "<" + name + "> with fewer than 2 points skipped");
      return Path{{polygonSubpath(pts, name == "polygon")}};
    }
    const std::string* d = el.attribute("d");
    if (!d || trim(*d).empty()) return skipped("import.svg.pathWithoutData", "<path> without path data skipped");
    auto path = parsePathData(*d);
    if (!path) {
      out_.warn("import.svg.pathError", {{"error", path.error().detail}}, "<path> skipped: " + path.error().detail);
      return std::nullopt;
    }
    if (path->subpaths.empty()) return skipped("import.svg.pathEmpty", "<path> with empty geometry skipped");
    return std::move(*path);
  }

  // Answers the palette position of a colour and adds it on first use, so equal colours share one
  // entry. The size is read before the push, which makes it the position of the new entry.
  std::size_t color(std::uint32_t rgb) {
    const auto [it, added] = colorIndex_.emplace(rgb, out_.colors.size());
    if (added) out_.colors.push_back({model::hexColor(rgb), "Color " + std::to_string(out_.colors.size() + 1)});
    return it->second;
  }

  // Turns one shape element into objects. From the transform onwards all lengths are millimetres.
  // The checks that skip a shape come before color(), so a skipped shape leaves no unused palette
  // entry.
  Status shape(const XmlElement& el, const DrawState& state) {
    auto local = geometryOf(el);
    if (!local) return Ok{};
    // Must precede the range check, whose limit is in millimetres, and the region split.
    Path path = transformPath(*local, state.matrix);
    if (!inEngineRange(path)) {
      out_.warn("import.svg.beyondRange", {{"name", el.name}, {"limit", numberText(geometry::kEngineRangeMm)}},
                "<" + el.name + "> beyond " + geometry::kEngineRangeText + " skipped");
      return Ok{};
    }
    const std::string* idAttr = el.attribute("id");
    const std::string id = idAttr && !trim(*idAttr).empty() ? trim(*idAttr) : "";
    const std::string label = id.empty() ? el.name : id;
    const Affine& m = state.matrix;
    if (state.strokeWidth && state.stroke) {
      // Lengths of the two transformed axes. scale(2, 1) gives 2 and 1, a ratio above 1.05, so it
      // warns; a pure rotation gives 1 and 1.
      const double sx = std::sqrt(m[0] * m[0] + m[1] * m[1]), sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
      if (std::max(sx, sy) > kUnevenScale * std::min(sx, sy)) {
        out_.warn("import.svg.unevenScale", {{"id", label}},
                  "Element '" + label +
                      "' ist ungleichmäßig skaliert — die Strichbreite ist dort nicht eindeutig; gemittelt übernommen");
      }
    }
    // A stroked shape without a stated fill becomes a line, not a default black area. A stated
    // fill wins over the stroke, and a <line> is never filled.
    const bool filled = el.name != "line" && state.fill && (state.fillSet || !state.stroke);
    ImportObject object;
    // The number counts the objects so far, parts of split shapes included: after a first shape
    // split into three, the next unnamed one is "Pfad 4".
    object.name = id.empty() ? "Pfad " + std::to_string(out_.objects.size() + 1) : id;
    if (filled) {
      for (Subpath& s : path.subpaths) {
        // A fill needs a closed outline, so open sub-paths are closed here, before the split. Two
        // anchors are left open because they enclose nothing by straight lines.
        if (!s.closed && s.anchors.size() >= 3) s.closed = true;
      }
      if (state.stroke && *state.stroke != *state.fill) {
        out_.warn("import.svg.strokeIgnored", {{"id", label}},
                  "Element '" + label + "' has both fill and stroke; the stroke was ignored");
      }
      object.kind = StitchKind::Fill;
      object.color = color(*state.fill);
      auto regions = splitRegions(path, kMaxSplitRegions, budget_);
      // The one failure here that ends the import; an unreadable or oversized shape only warns.
      if (!regions) return regions.error();
      // Several regions become separate objects, numbered from 1 after the shape's name and tied
      // together by a common group number. With fewer than two the shape's own path is kept whole,
      // without a group.
      if (regions->size() >= 2) {
        const std::size_t group = groups_++;
        for (std::size_t k = 0; k < regions->size(); ++k) {
          ImportObject part = object;
          part.name = object.name + " " + std::to_string(k + 1);
          part.path = std::move((*regions)[k]);
          part.group = group;
          out_.objects.push_back(std::move(part));
        }
        return Ok{};
      }
      object.path = std::move(path);
      out_.objects.push_back(std::move(object));
      return Ok{};
    }
    if (!state.stroke) {
      out_.warn("import.svg.nothingToDraw", {{"name", el.name}},
                "Element <" + el.name + "> has neither fill nor stroke and was skipped");
      return Ok{};
    }
    object.color = color(*state.stroke);
    object.path = std::move(path);
    // Scales the width by the square root of the determinant, the geometric mean of the two
    // factors: under scale(4, 1) a width of 1 becomes 2 mm.
    const double width = state.strokeWidth ? *state.strokeWidth * std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2])) : 0;
    // A width exactly at the limit still becomes a running stitch and counts as thin. A stroke
    // without any width is a running stitch too, but is not counted.
    if (state.strokeWidth && width > kSatinMinWidthMm) {
      object.kind = StitchKind::Satin;
      object.widthMm = width;
      ++satinLines_;
    } else {
      object.kind = StitchKind::Running;
      if (state.strokeWidth) ++thinLines_;
    }
    out_.objects.push_back(std::move(object));
    return Ok{};
  }
};

// Millimetres per unit of the root's width and height.
std::optional<double> unitScale(const std::string& unit) {
  if (unit == "mm") return 1.0;
  if (unit == "cm") return 10.0;
  if (unit == "in") return 25.4;
  if (unit == "px") return 25.4 / 96;
  if (unit == "pt") return 25.4 / 72;
  if (unit == "pc") return 25.4 / 6;
  return std::nullopt;
}

// The svg element's width or height in millimetres. Unitless and percent
// sizes and unknown units warn (1 unit is taken as 1 mm) and answer nothing.
std::optional<double> documentSizeMm(const XmlElement& root, const char* attr, ImportResult& out) {
  const std::string* raw = root.attribute(attr);
  if (!raw) return std::nullopt;
  const std::string text = trim(*raw);
  const auto n = scanNumber(text, 0);
  if (!n || !n->valid) return std::nullopt;
  // What follows the number is the unit, so "10 MM" reads as mm.
  const std::string unit = lower(trim(std::string_view(text).substr(n->end)));
  if (unit.empty() || unit == "%") {
    out.warn("import.svg.unitlessSize", {{"value", text}},
             "Größe „" + text +
                 "“ ohne Einheit — 1 Einheit = 1 mm angenommen. Bei Bedarf über „Gesamtes Design skalieren“ anpassen.");
    return std::nullopt;
  }
  const auto mm = unitScale(unit);
  if (!mm) {
    out.warn("import.svg.unknownUnit", {{"unit", unit}},
             "Unknown unit '" + unit + "' on svg width/height, using 1 unit = 1 mm");
    return std::nullopt;
  }
  // Checked after the unit, so a size of zero with an unknown unit still warns about the unit.
  if (!(n->value > 0)) return std::nullopt;
  return n->value * *mm;
}

// The root's user units to millimetres (viewBox, width, height). Without a
// valid viewBox user units stay millimetres, and the size is still read so
// that a size it cannot use says so.
Affine documentTransform(const XmlElement& root, ImportResult& out) {
  const std::string* viewBox = root.attribute("viewBox");
  const auto box = viewBox ? numberList(*viewBox) : std::nullopt;
  // The positive width and height also guard the divisions below.
  const bool boxValid = box && box->size() == 4 && (*box)[2] > 0 && (*box)[3] > 0;
  if (viewBox && !boxValid)
    out.warn("import.svg.invalidViewBox", {{"value", *viewBox}}, "Invalid viewBox '" + *viewBox + "' ignored");
  const auto widthMm = documentSizeMm(root, "width", out);
  const auto heightMm = documentSizeMm(root, "height", out);
  if (!boxValid) return geometry::kIdentity;
  const auto w = widthMm ? std::optional(*widthMm / (*box)[2]) : std::nullopt;
  const auto h = heightMm ? std::optional(*heightMm / (*box)[3]) : std::nullopt;
  // Millimetres per user unit on each axis. An axis without a usable size borrows the other's
  // scale: a viewBox of 200 by 100 with only a width of 100mm gives 0.5 for both. With neither
  // size the scale is 1.
  double sx = w ? *w : h ? *h : 1, sy = h ? *h : w ? *w : 1;
  const std::string* aspect = root.attribute("preserveAspectRatio");
  // Unless the aspect ratio is explicitly released, the smaller scale serves both axes, so the
  // drawing keeps its proportions and fits inside the stated size.
  if (!aspect || trim(*aspect) != "none") sx = sy = std::min(sx, sy);
  // Shifts the viewBox origin to zero in user units first and scales afterwards.
  return geometry::composeAffine(Affine{sx, 0, 0, sy, 0, 0}, geometry::translation(-(*box)[0], -(*box)[1]));
}

}  // namespace

Result<ImportResult> importSvg(std::string_view text, ImportBudget budget) {
  auto root = parseXml(text);
  if (!root) return root.error();
  if (root->name != "svg")
    return makeError("svg.invalid", "Not an SVG document (root element is <" + root->name + ">)");
  ImportResult out;
  DrawState state;
  // Set before the walk, since the root is walked like any container and passes this matrix down
  // to the shapes.
  state.matrix = documentTransform(*root, out);
  SvgWalker walker(out, budget);
  // An error here discards the objects and warnings collected so far.
  if (Status s = walker.walk(*root, state); !s) return s.error();
  walker.finish();
  return out;
}

}  // namespace engine::import
