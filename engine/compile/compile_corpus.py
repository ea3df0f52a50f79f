#!/usr/bin/env python3
"""Writes compile_corpus.json: the projects every build of the engine must
compile to identical plans (parity) and the benchmark compiles. The generated
cases come first, then the projects drawn by hand in compile_corpus_drawn.json.

  python3 engine/compile/compile_corpus.py > engine/compile/compile_corpus.json
"""
import json
import math
import os

PALETTE = [
    {"id": "red", "hex": "#cb3939", "name": "Red"},
    {"id": "blue", "hex": "#2871c5", "name": "Blue"},
    {"id": "green", "hex": "#3f8742", "name": "Green"},
    {"id": "gold", "hex": "#f9af36", "name": "Gold"},
]
HOOP = {"name": "Test 200", "widthMm": 200, "heightMm": 200}


def r(v):
    return round(v, 3)


def anchor(x, y, h_in=None, h_out=None):
    pt = lambda p: None if p is None else {"x": r(p[0]), "y": r(p[1])}
    return {"p": pt((x, y)), "hIn": pt(h_in), "hOut": pt(h_out), "smooth": h_in is not None}


def obj(oid, color, subpaths, params=None, **fields):
    p = {"mode": "running", "stitchLenMm": 2.5}
    p.update(params or {})
    o = {"id": oid, "name": "Object " + oid, "colorId": color,
         "path": {"subpaths": [{"closed": closed, "anchors": anchors} for closed, anchors in subpaths]},
         "params": p, "visible": True}
    o.update(fields)
    return o


def polyline(oid, color, pts, closed=False, params=None, **fields):
    return obj(oid, color, [(closed, [anchor(x, y) for x, y in pts])], params, **fields)


def circle(oid, color, cx, cy, radius, params=None, **fields):
    k = 0.5523 * radius
    anchors = [
        anchor(cx + radius, cy, (cx + radius, cy - k), (cx + radius, cy + k)),
        anchor(cx, cy + radius, (cx + k, cy + radius), (cx - k, cy + radius)),
        anchor(cx - radius, cy, (cx - radius, cy + k), (cx - radius, cy - k)),
        anchor(cx, cy - radius, (cx - k, cy - radius), (cx + k, cy - radius)),
    ]
    return obj(oid, color, [(True, anchors)], params, **fields)


def wave(oid, color, x0, y0, length, amplitude, periods, params=None, **fields):
    anchors = []
    step = length / (2 * periods)
    for i in range(2 * periods + 1):
        x, y = x0 + i * step, y0 + (amplitude if i % 2 else -amplitude)
        anchors.append(anchor(x, y, (x - step / 2, y), (x + step / 2, y)))
    return obj(oid, color, [(False, anchors)], params, **fields)


def star(oid, color, cx, cy, outer, inner, points, **fields):
    pts = []
    for i in range(2 * points):
        a = math.pi * i / points
        rad = outer if i % 2 == 0 else inner
        pts.append((cx + rad * math.cos(a), cy + rad * math.sin(a)))
    return polyline(oid, color, pts, closed=True, **fields)


def square(oid, color, x, y, side, **fields):
    return polyline(oid, color, [(x, y), (x + side, y), (x + side, y + side), (x, y + side)], closed=True, **fields)


def letter(oid, x, y, turn=(1, 0), group="text-1", color="red"):
    """A stitch-font letter in two colours (an L: red stem, blue foot), 4 x 6 mm,
    placed at (x, y) and turned by the unit vector `turn` (exact decimals)."""
    c, s = turn
    h, d = (c, s), (-s, c)
    place = lambda fx, fy: (r(x + h[0] * fx + d[0] * fy), r(y + h[1] * fx + d[1] * fy))
    stem = [(0, 0), (0, 2), (0, 4), (0, 6)]
    foot = [(0, 6), (2, 6), (4, 6)]
    stitches = [{"x": 0, "y": 0, "cmd": "jump"}] + [{"x": a, "y": b, "cmd": "stitch"} for a, b in stem]
    stitches += [{"x": 0, "y": 6, "cmd": "colorChange"}] + [{"x": a, "y": b, "cmd": "stitch"} for a, b in foot]
    stitches += [{"x": 4, "y": 6, "cmd": "end"}]
    marker = lambda fx, fy: (False, [anchor(*place(fx, fy))])
    o = obj(oid, color, [(False, [anchor(*place(0, 0)), anchor(*place(0, 6)), anchor(*place(4, 6))]),
                         marker(0, 0), marker(4, 0), marker(0, 6)], {"mode": "manual"})
    o["params"] = {"mode": "manual"}
    source = {"fontId": "corpus-font", "contentVersion": 1,
              "glyph": {"character": oid, "stitches": stitches, "threads": [{"hex": "#cb3939"}, {"hex": "#2871c5"}]},
              "threadIds": ["red", "blue"], "frameSubpath": 1,
              "frame": [{"x": 0, "y": 0}, {"x": 4, "y": 0}, {"x": 0, "y": 6}]}
    if group:
        source["colorOrderGroup"] = group
    o["stitchSource"] = source
    return o


class Lcg:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) % (1 << 31)
        return self.state / (1 << 31)


def project(objects):
    return {"designName": "Corpus", "objects": objects, "palette": PALETTE, "hoop": HOOP}


def case(name, objects, options=None, snap=None):
    c = {"name": name, "project": project(objects)}
    if options:
        c["options"] = options
    if snap:
        c["snap"] = snap
    return c


def cases():
    out = []
    out.append(case("one-line", [polyline("a", "red", [(0, 0), (40, 0)])]))
    out.append(case("jump-between", [polyline("a", "red", [(0, 0), (10, 0)]), polyline("b", "red", [(15, 0), (25, 0)])]))
    out.append(case("trim-between", [polyline("a", "red", [(0, 0), (10, 0)]), polyline("b", "red", [(22, 0), (32, 0)])]))
    out.append(case("tie-stitches", [polyline("a", "red", [(0, 0), (10, 3)]), polyline("b", "red", [(30, 0), (30, 12)]),
                                     polyline("c", "blue", [(0, 20), (20, 20)])], {"tieStitches": True}))
    out.append(case("colours-a-b-a", [square("a", "red", 0, 0, 10), square("b", "blue", 15, 0, 10),
                                      square("c", "red", 30, 0, 10)]))
    out.append(case("ring-grid", [square("s%d" % i, PALETTE[i % 3]["id"], (i % 3) * 14, (i // 3) * 14, 10)
                                  for i in range(9)]))
    out.append(case("curves", [wave("w1", "green", 0, 0, 60, 6, 3), wave("w2", "green", 0, 20, 60, 3, 6),
                               circle("c1", "gold", 80, 10, 12)]))
    out.append(case("circles-dynamic", [circle("c%d" % i, "blue", 20 * i, 0, 4 + 2 * i, {"dynamicStrength": i * 2.0})
                                        for i in range(5)]))
    out.append(case("bean-rings", [circle("b1", "red", 0, 0, 10, {"bean": True}), square("b2", "red", 25, -5, 10, params={"bean": True}),
                                   polyline("b3", "red", [(0, 20), (30, 25)], params={"bean": True})]))
    out.append(case("stops-after", [polyline("a", "red", [(0, 0), (10, 0)], stopAfter=True),
                                    polyline("b", "red", [(12, 0), (22, 0)], stopAfter=True),
                                    polyline("c", "blue", [(0, 10), (20, 10)], stopAfter=True)]))
    out.append(case("locked-starts", [polyline("a", "red", [(0, 0), (20, 0)]),
                                      polyline("b", "red", [(50, 0), (22, 0)], startLocked=True),
                                      square("c", "red", 55, 5, 10, startLocked=True),
                                      circle("d", "red", 80, 10, 6, startLocked=True)]))
    out.append(case("trim-after", [polyline("a", "red", [(0, 0), (10, 0)], trimAfter="jump"),
                                   polyline("b", "red", [(40, 0), (50, 0)], trimAfter="trim"),
                                   polyline("c", "red", [(51, 0), (60, 0)]),
                                   polyline("d", "blue", [(60, 10), (70, 10)], trimAfter="jump"),
                                   polyline("e", "red", [(0, 30), (10, 30)])]))
    out.append(case("registration", [square("a", "red", 0, 0, 20), polyline("m1", "gold", [(-10, -10), (-5, -10)], registration=True),
                                     polyline("m2", "gold", [(40, 40), (45, 40)], registration=True),
                                     square("b", "blue", 25, 0, 10)], {"stopAfterRegistration": True}))
    out.append(case("hidden-and-none", [polyline("a", "red", [(0, 0), (10, 0)], visible=False),
                                        polyline("b", "red", [(0, 5), (10, 5)], params={"mode": "none"}),
                                        polyline("c", "blue", [(0, 10), (10, 10)])]))
    out.append(case("placed-copies", [
        polyline("p%d" % k, "green", [(r(10 * math.cos(a)), r(10 * math.sin(a))), (r(25 * math.cos(a)), r(25 * math.sin(a)))],
                 stitchPlacement=[r(math.cos(a)), r(math.sin(a)), r(-math.sin(a)), r(math.cos(a)), 0, 0])
        for k, a in enumerate([i * math.pi / 3 for i in range(6)])]))
    out.append(case("styles", [wave("rope", "red", 0, 0, 40, 4, 2, {"style": "rope", "styleWidthMm": 1.5}),
                               wave("chain", "red", 0, 15, 40, 4, 2, {"style": "chain"}),
                               wave("cross", "blue", 0, 30, 40, 4, 2, {"style": "cross"}),
                               wave("hand", "blue", 0, 45, 40, 4, 2, {"style": "hand"}),
                               circle("cross-ring", "green", 60, 20, 10, {"style": "cross"})]))
    snap = {"maxSatinStitchMm": 6, "runningDynamicStrength": 2, "trimThresholdMm": 3, "tieStitchMm": 1.2,
            "machineSpeedSpm": 800}
    out.append(case("other-settings", [polyline("a", "red", [(0, 0), (10, 0)]), polyline("b", "red", [(14, 0), (24, 0)]),
                                       circle("c", "red", 40, 0, 8)], {"tieStitches": True}, snap))
    spiral = [(r(0.9 * t * math.cos(t)), r(0.9 * t * math.sin(t))) for t in [i * 0.2 for i in range(1, 200)]]
    out.append(case("spiral", [polyline("s", "gold", spiral)]))
    rng = Lcg(7)
    scribbles = []
    for i in range(40):
        n = 2 + int(rng.next() * 6)
        pts = [(r(rng.next() * 150), r(rng.next() * 150)) for _ in range(n)]
        scribbles.append(polyline("r%d" % i, PALETTE[int(rng.next() * 4)]["id"], pts, closed=rng.next() < 0.3))
    out.append(case("scribbles", scribbles))
    out.append(case("stars", [star("st%d" % i, "red" if i < 3 else "blue", 30 * i, 0, 12, 5, 5 + i) for i in range(6)]))
    out.append(case("zigzag", [polyline("z", "green", [(i * 3, 8 if i % 2 else 0) for i in range(30)], params={"stitchLenMm": 1.8})]))
    out.append(case("two-subpaths", [obj("t", "red", [(False, [anchor(0, 0), anchor(20, 0)]),
                                                      (True, [anchor(0, 10), anchor(10, 10), anchor(5, 18)])])]))
    out.append(case("lettering", [letter("T", 0, 0), letter("E", 20, 0, (0.6, 0.8)), letter("X", 40, 0),
                                  letter("S", 0, 30, group=None), polyline("u", "blue", [(0, 40), (40, 40)])]))
    # The benchmark's large design: 160 curved objects in four colours.
    big = []
    for i in range(160):
        x, y = (i % 16) * 11, (i // 16) * 11
        if i % 3 == 0:
            big.append(circle("c%d" % i, PALETTE[(i // 40) % 4]["id"], x, y, 4.5))
        elif i % 3 == 1:
            big.append(wave("w%d" % i, PALETTE[(i // 40) % 4]["id"], x - 5, y, 10, 2, 2))
        else:
            big.append(star("s%d" % i, PALETTE[(i // 40) % 4]["id"], x, y, 5, 2.5, 5))
    out.append(case("large", big, {"tieStitches": True}))
    out.extend(satin_cases())
    out.extend(other_mode_cases())
    out.extend(redwork_quilt_cases())
    return out


def satin(oid, color, subpaths, **params):
    p = {"mode": "satin", "widthMm": 3, "spacingMm": 0.4, "underlay": "zigzag", "style": "auto", "cap": "none"}
    p.update(params)
    return obj(oid, color, subpaths, p)


def corners(pts, closed=False):
    return (closed, [anchor(x, y) for x, y in pts])


def curved(pts, closed=False):
    """Points of a drawn curve: smooth anchors without handles."""
    return (closed, [{"p": {"x": r(x), "y": r(y)}, "hIn": None, "hOut": None, "smooth": True} for x, y in pts])


def bent_band(cx, cy, radius, width, start, end, n=40):
    """A band along an arc from angle start to end with round ends."""
    h = width / 2
    at = lambda a, rr: (cx + rr * math.cos(a), cy + rr * math.sin(a))
    pts = [at(start + (end - start) * i / n, radius + h) for i in range(n + 1)]
    ex, ey = at(end, radius)
    pts += [(ex + h * math.cos(end + math.pi * i / 8), ey + h * math.sin(end + math.pi * i / 8)) for i in range(1, 8)]
    pts += [at(end + (start - end) * i / n, radius - h) for i in range(n + 1)]
    sx, sy = at(start, radius)
    pts += [(sx + h * math.cos(start + math.pi + math.pi * i / 8), sy + h * math.sin(start + math.pi + math.pi * i / 8)) for i in range(1, 8)]
    return pts


def font_letters(chars, dx=35):
    """Letters of the satin letter data side by side, as satin objects."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "stitch", "satin", "satin_letters.json")) as f:
        letters = {l["character"]: l["path"] for l in json.load(f)["letters"]}
    out = []
    for k, ch in enumerate(chars):
        subpaths = []
        for sub in letters[ch]["subpaths"]:
            moved = lambda p: None if p is None else {"x": r(p["x"] + k * dx), "y": p["y"]}
            subpaths.append((sub["closed"], [dict(a, p=moved(a["p"]), hIn=moved(a["hIn"]), hOut=moved(a["hOut"])) for a in sub["anchors"]]))
        out.append(satin("letter" + ch, "blue", subpaths))
    return out


def ring_points(cx, cy, radius, n=48):
    return [(r(cx + radius * math.cos(2 * math.pi * i / n)), r(cy + radius * math.sin(2 * math.pi * i / n))) for i in range(n)]


def satin_cases():
    """Satin projects: every style and option the satin generator has."""
    capsule = [(r(38 + 2 * math.cos(-math.pi / 2 + math.pi * i / 16)), r(2 + 2 * math.sin(-math.pi / 2 + math.pi * i / 16))) for i in range(17)]
    capsule += [(r(2 + 2 * math.cos(math.pi / 2 + math.pi * i / 16)), r(2 + 2 * math.sin(math.pi / 2 + math.pi * i / 16))) for i in range(17)]
    letter_t = [(0, 0), (20, 0), (20, 3), (11.5, 3), (11.5, 20), (8.5, 20), (8.5, 3), (0, 3)]
    letter_l = [(0, 0), (3, 0), (3, 17), (12, 17), (12, 20), (0, 20)]
    profile = [{"position": 0, "widthMm": 1}, {"position": 0.5, "widthMm": 5}, {"position": 1, "widthMm": 2}]
    return [
        case("satin-contour", [satin("s", "red", [corners([(0, 0), (40, 0)])], underlay="none")]),
        case("satin-curve-underlays", [obj("c%d" % i, "red", [(False, wave("w", "red", 0, i * 12, 40, 4, 1)["path"]["subpaths"][0]["anchors"])],
                                          {"mode": "satin", "widthMm": 3, "spacingMm": 0.35, "underlay": u})
                                      for i, u in enumerate(["none", "centerWalk", "zigzag", "centerZigzag"])]),
        case("satin-corner", [satin("l", "red", [corners([(0, 0), (20, 0), (20, 20), (35, 10)])], underlay="centerZigzag")]),
        case("satin-caps", [satin("a", "red", [corners([(0, 0), (30, 0)])], cap="both"),
                            satin("b", "red", [corners([(0, 10), (30, 10)])], cap="auto"),
                            polyline("n", "red", [(30.5, 5), (30.5, 15)])]),
        case("satin-tilt", [satin("t1", "blue", [corners([(0, 0), (40, 0)])], tiltDeg=30),
                            satin("t2", "blue", [corners([(0, 10), (40, 10)])], tiltDeg=-100, underlay="none")]),
        case("satin-foam", [satin("f", "gold", [corners([(0, 0), (30, 5)])], foam=True, widthMm=4)]),
        case("satin-profile", [satin("p", "green", [corners([(0, 0), (20, 8), (40, 0)])], widthProfile=profile, cap="both")]),
        case("satin-centreline-profile", [satin("c", "green", [corners([(0, 0), (40, 0)])], pathRole="centerline",
                                                subpathWidthProfiles=[profile], widthProfile=profile)]),
        case("satin-rails", [satin("r", "red", [corners([(0, 0), (40, 0)]), corners([(0, 4), (40, 5)])], underlay="centerZigzag")]),
        case("satin-rails-hint", [satin("h", "red", [corners([(0, 0), (40, 0)]), corners([(0, 4), (40, 4)]), corners([(15, -0.2), (25, 4.2)])])]),
        case("satin-rails-narrowing", [satin("n", "blue", [corners([(0, 0), (20, 1.2), (40, 0)]), corners([(0, 3), (20, 1.8), (40, 3)])])]),
        case("satin-ring", [satin("o", "red", [corners(ring_points(10, 10, 10), True), corners(ring_points(10, 10, 7), True)])]),
        case("satin-band", [satin("b", "gold", [corners(capsule, True)])]),
        case("satin-letters", [satin("t", "red", [corners(letter_t, True)], style="centerline"),
                               satin("l", "red", [corners([(x + 25, y) for x, y in letter_l], True)]),
                               satin("d", "red", [corners(ring_points(45, 18, 0.7, 24), True)], style="centerline")]),
        case("satin-smooth-band", [satin("b", "gold", [curved(capsule, True)], underlay="centerZigzag", spacingMm=0.3)]),
        case("satin-bent-band", [satin("c", "blue", [curved(bent_band(15, 15, 10, 4, 0.5, 5.8), True)])]),
        case("satin-smooth-ring", [satin("o", "green", [curved(ring_points(10, 10, 10), True), curved(ring_points(10, 10, 6.5), True)],
                                         underlay="centerWalk")]),
        case("satin-font-letters", font_letters("AB8")),
        # Corner-anchored letters at a new satin's parameters: stroke pieces sewn as columns.
        case("satin-font-letters-default", [dict(o, params={"mode": "satin", "style": "auto", "widthMm": 2.5, "spacingMm": 0.24,
                                                              "underlay": "zigzag", "cap": "auto"})
                                            for o in font_letters("E5K")]),
        # A loop whose centre line runs back into its own stem, a bar cut off
        # along a ray, and a bowl beside a leg, at a new satin's parameters.
        case("satin-font-letters-junctions", [dict(o, params={"mode": "satin", "style": "auto", "widthMm": 2.5, "spacingMm": 0.24,
                                                                "underlay": "zigzag", "cap": "auto"})
                                              for o in font_letters("6GR")]),
        # A closed "T" of 0.8 mm strokes: too thin for the zigzag underlay asked.
        case("satin-thin-closed", [satin("t", "red", [corners([(0, 0), (20, 0), (20, 0.8), (10.4, 0.8), (10.4, 20), (9.6, 20),
                                                               (9.6, 0.8), (0, 0.8)], True)], style="centerline", underlay="zigzag")]),
        # A polygon that cuts into no stroke pieces: the closed-outline columns.
        case("satin-polygon-columns", [satin("c", "green", [corners(capsule, True)], spacingMm=0.24, underlay="centerZigzag")]),
        # A stem through a bar (the two arms joined across it) and a ribbon
        # bent at a right angle (rungs fanned round its corner).
        case("satin-cross-and-corner", [satin("x", "red", [corners([(6, 0), (9, 0), (9, 8.75), (15, 8.75), (15, 11.25), (9, 11.25),
                                                                  (9, 20), (6, 20), (6, 11.25), (0, 11.25), (0, 8.75), (6, 8.75)], True)],
                                              style="centerline"),
                                        satin("r", "blue", [corners([(30 + 1.5 * math.cos(math.pi / 2 + math.pi * i / 16),
                                                                      1.5 * math.sin(math.pi / 2 + math.pi * i / 16)) for i in range(17)]
                                                                    + [(51.5, -1.5)]
                                                                    + [(50 + 1.5 * math.cos(math.pi * i / 16), 20 + 1.5 * math.sin(math.pi * i / 16))
                                                                       for i in range(17)] + [(48.5, 1.5)], True)])]),
        case("satin-closed-contour", [satin("q", "blue", [corners([(0, 0), (30, 0), (30, 30), (0, 30)], True)], style="contour")]),
        # Three strokes, the first two ending within 4 mm of each other: joined by travel inside their band.
        case("satin-contour-travel", [satin("s", "red", [corners([(0, 0), (12, 0)]), corners([(13, 1), (13, 12)]),
                                                         corners([(20, 12), (30, 12)])], underlay="none", style="contour")]),
        # Two profiled lines narrowing side by side: the underlay is not merged across the gap at their tips.
        case("satin-profiled-merge", [satin("p", "green", [corners([(0, 0), (20, 0)]), corners([(0, 1.2), (20, 1.2)])],
                                            widthProfile=[{"position": 0, "widthMm": 3}, {"position": 1, "widthMm": 0.3}])]),
        # A smooth band at a new satin's spacing: its column underlay thinned on the straight stretches.
        case("satin-clip-band-underlay", [satin("b", "gold", [curved(capsule, True)], spacingMm=0.24)]),
        case("satin-after-running", [polyline("a", "red", [(0, -10), (45, -10)]),
                                     satin("s", "red", [corners([(0, 0), (40, 0)])], underlay="none"),
                                     satin("o", "red", [corners(ring_points(70, 10, 10), True), corners(ring_points(70, 10, 7), True)], underlay="none")]),
    ]


APPLIQUE = {"mode": "applique", "placementStitchLenMm": 2.5, "tackStitchLenMm": 2, "coverStitch": "satin",
            "coverWidthMm": 3, "coverSpacingMm": 0.3, "coverRunStitchLenMm": 2.5, "coverRunBean": False,
            "fabricHex": "#d7a5c9"}


def applique(oid, color, subpaths, **params):
    p = dict(APPLIQUE)
    p.update(params)
    return obj(oid, color, subpaths, p)


def fill(oid, color, pts, **params):
    p = {"mode": "fill", "spacingMm": 0.4, "angleDeg": 0, "maxStitchLenMm": 3}
    p.update(params)
    return polyline(oid, color, pts, True, p)


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def with_project(c, **fields):
    c["project"].update(fields)
    return c


def rigid_square(k):
    # The 20 x 10 mm part turned by 90 k degrees about the origin and moved to (40 k, 0).
    c, s = [(1, 0), (0, 1), (-1, 0)][k]
    return [(r(c * x - s * y + 40 * k), r(s * x + c * y)) for x, y in rect(0, 0, 20, 10)]


def rigid_copy(k):
    o = fill("p%d" % k, "green", rigid_square(k), angleDeg=(30 + 90 * k) % 180)
    o["genId"] = "pat"
    o["patternPose"] = {"rigid": True, "part": 0, "angle": 90 * k, "x": 40 * k, "y": 0, "sourceRevision": "r1",
                        "sourceAngleDeg": 30}
    return o


def turned(deg, cx=0.0, cy=0.0):
    """The editor's placement matrix of a turn by deg degrees (y down) about (cx, cy)."""
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return [c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy]


def carried(m, pts):
    return [(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]) for x, y in pts]


def placed_satin_copies():
    # A satin with "auto" caps and its copies, turned and moved; a line meets
    # the moved copy's end (not its source's), another the source's.
    line = [(0, 0), (20, 0)]
    copies = []
    for oid, m in [("c60", turned(60)), ("c30", [1, 0, 0, 1, 0, 30])]:
        o = satin(oid, "red", [corners(carried(m, line))], cap="auto", widthMm=2, underlay="none")
        o.update(stitchPlacement=m, symmetry={"sourceId": "s"})
        copies.append(o)
    return ([satin("s", "red", [corners(line)], cap="auto", widthMm=2, underlay="none")] + copies +
            [polyline("n", "blue", [(21, 25), (21, 35)]), polyline("m", "blue", [(21, -5), (21, 5)])])


def placed_fill_copies():
    # A gradient fill and two copies as the editor makes them: angles turned
    # by the image of the source's, the gradient flipped past 180 degrees.
    box = rect(0, 0, 30, 12)
    gradient = {"colorId": "blue", "position": 0.5, "width": 0.4}
    out = [fill("f", "red", box, angleDeg=20, gradient=gradient)]
    for oid, deg, angle, flipped in [("g60", 60, 80, False), ("g200", 200, 40, True)]:
        m = turned(deg, 45, 6)
        g = dict(gradient, reversed=True) if flipped else gradient
        o = fill(oid, "red", carried(m, box), angleDeg=angle, gradient=g)
        o.update(stitchPlacement=m, symmetry={"sourceId": "f"})
        out.append(o)
    return out


COMPENSATION = {"modelVersion": 1, "enabled": True, "strengthPct": 6, "rangeMm": 12, "maxShiftMm": 0.8}


def other_mode_cases():
    ring = circle("r", "red", 20, 20, 15)["path"]["subpaths"][0]
    hole = circle("h", "red", 20, 20, 6)["path"]["subpaths"][0]
    five = corners([(0, 0), (20, 0), (20, 10), (10, 20), (0, 10)], True)
    patches = [applique("p%d" % i, "red", [corners(rect(30 * i, 0, 30 * i + 20, 20), True)], isPatch=True) for i in range(3)]
    band = satin("band", "blue", [corners([(25, -2), (25, 22)])], widthMm=14, underlay="none")
    turn = [0.0, 1.0, -1.0, 0.0, 60.0, 0.0]
    return [
        case("applique-satin", [applique("a", "red", [corners(rect(0, 0, 30, 20), True)])]),
        case("applique-ring-with-hole", [applique("a", "green", [(True, ring["anchors"]), (True, hole["anchors"])])]),
        case("applique-running-gaps", [applique("a", "red", [five], coverStitch="running", coverRunBean=True,
                                                coverGaps=[{"sub": 0, "from": 3, "to": 1}]),
                                       polyline("n", "red", [(30, 0), (40, 10)])]),
        case("applique-no-cover", [applique("a", "gold", [(True, ring["anchors"])], coverStitch="none"),
                                   applique("b", "gold", [corners(rect(40, 0, 60, 20), True)], coverWidthMm=2)]),
        with_project(case("patches-each", patches), bundlePatches=True),
        with_project(case("patches-once", patches + [polyline("n", "blue", [(0, 30), (60, 30)])]),
                     bundlePatches=True, patchTackStops="once"),
        case("manual", [polyline("m1", "red", [(0, 0), (20, 0), (20, 5)], params={"mode": "manual"}),
                        polyline("m2", "red", [(0, 10), (30, 10), (30.004, 10)], params={"mode": "manual", "tie": False}),
                        polyline("m3", "blue", [(0, 20), (25, 20), (25, 30)], True, params={"mode": "manual", "splitLong": False})],
             {"tieStitches": True}),
        case("fill-under-satin", [fill("f", "red", rect(0, 0, 40, 20)), fill("g", "red", rect(50, 0, 70, 20)), band]),
        case("fill-continuation", [fill("a", "red", rect(0, 0, 20, 20), angleDeg=90),
                                   fill("b", "red", rect(30, 0, 50, 20), angleDeg=90), band]),
        case("fill-placed-copy", [fill("s", "red", rect(0, 0, 30, 12), angleDeg=20),
                                  fill("c", "red", [(60, 0), (60, 30), (48, 30), (48, 0)], angleDeg=110,
                                       stitchPlacement=turn, symmetry={"sourceId": "s"})]),
        case("fill-placed-copies-turned", placed_fill_copies()),
        case("satin-placed-copies-free-ends", placed_satin_copies()),
        with_project(case("compensation-running", [fill("f", "red", rect(0, 0, 20, 20)),
                                                   polyline("l", "red", [(25, 0), (25, 20)]),
                                                   applique("a", "red", [corners(rect(0, 30, 10, 40), True)])]),
                     positionCompensation=COMPENSATION),
        with_project(case("compensation-satin", [fill("f", "red", rect(0, 0, 30, 30), angleDeg=45),
                                                 satin("s", "blue", [corners([(35, 0), (35, 30)])], widthMm=3),
                                                 circle("c", "blue", 15, 45, 8)]),
                     positionCompensation=COMPENSATION),
        case("fill-cover-thin", [fill("f", "red", rect(0, 0, 40, 20), coverThin=True, underlay="centerWalk"),
                                 fill("strip", "blue", rect(18, -2, 22, 22), angleDeg=90)]),
        case("fill-rigid-copies", [rigid_copy(k) for k in range(3)]),
        # A U bridged at its top by a later fill: the underlay travels between the arms under the bridge.
        case("fill-corridor-underlay", [fill("u", "red", [(0, 0), (40, 0), (40, 50), (28, 50), (28, 12), (12, 12), (12, 50), (0, 50)],
                                             underlay="zigzag"),
                                        fill("b", "blue", rect(6, 40, 34, 48), angleDeg=90)]),
        # Three parts between two strips, no underlay: the splice routes there and back kept apart.
        case("fill-cover-thin-splice", [fill("f", "red", rect(0, 0, 50, 20), coverThin=True),
                                        fill("s1", "blue", rect(14, -2, 18, 22), angleDeg=90),
                                        fill("s2", "blue", rect(32, -2, 36, 22), angleDeg=90)]),
        # Three parts left between two strips, one zigzag underlay routed across them.
        case("fill-cover-thin-underlay", [fill("f", "red", rect(0, 0, 50, 20), coverThin=True, underlay="zigzag"),
                                          fill("s1", "blue", rect(14, -2, 18, 22), angleDeg=90),
                                          fill("s2", "blue", rect(32, -2, 36, 22), angleDeg=90)]),
    ]


QUILT = {"mode": "quilt", "pattern": "lines", "sizeMm": 10, "angleDeg": 0, "stitchLenMm": 2.5, "style": "plain", "frame": True}


def quilt(oid, color, subpaths, **params):
    p = dict(QUILT)
    p.update(params)
    return obj(oid, color, subpaths, p)


def redwork_quilt_cases():
    ring = circle("r", "red", 20, 20, 15)["path"]["subpaths"][0]
    hole = circle("h", "red", 20, 20, 6)["path"]["subpaths"][0]
    redwork = {"route": "redwork"}
    plus = [corners([(0, 20), (40, 20)]), corners([(20, 0), (20, 40)]), corners([(40.8, 20), (60, 20)])]
    return [
        case("redwork-plus-gap", [obj("p", "red", plus, dict(redwork, redworkGapMm=1))]),
        case("redwork-circles-and-line", [circle("c", "red", 20, 20, 12, redwork), circle("d", "red", 50, 20, 8, redwork),
                                         polyline("l", "blue", [(0, 40), (70, 40)], params=redwork)]),
        case("redwork-curves-bean", [wave("w", "green", 0, 10, 60, 6, 3, dict(redwork, style="bean"))]),
        case("centerline-bar-and-ring", [polyline("b", "red", rect(0, 0, 40, 4), True, params={"route": "centerline"}),
                                         obj("g", "blue", [(True, ring["anchors"]), (True, hole["anchors"])], {"route": "centerline"})]),
        case("quilt-lines-square", [quilt("q", "red", [corners(rect(5, 5, 35, 35), True)])]),
        case("quilt-stars-ring", [quilt("q", "blue", [(True, ring["anchors"]), (True, hole["anchors"])], pattern="stars", sizeMm=6)]),
        case("quilt-diamonds-double", [quilt("q", "green", [corners(rect(0, 0, 40, 30), True)], pattern="diamonds", style="double")]),
        case("quilt-waves-bean-turned", [quilt("q", "gold", [corners(rect(0, 0, 40, 30), True)], pattern="waves", angleDeg=30, style="bean")]),
        case("quilt-honeycomb-and-triangles", [quilt("h", "red", [corners(rect(0, 0, 30, 30), True)], pattern="honeycomb", sizeMm=6),
                                              quilt("t", "red", [corners(rect(40, 0, 70, 30), True)], pattern="triangles2", sizeMm=8)]),
        case("quilt-circles-two-islands", [quilt("q", "blue", [corners(rect(0, 0, 20, 20), True), corners(rect(40, 0, 60, 20), True)],
                                                 pattern="circles", sizeMm=5)]),
        case("quilt-stars2-windmills", [quilt("s", "red", [corners(rect(0, 0, 30, 30), True)], pattern="stars2", sizeMm=10),
                                       quilt("w", "blue", [corners(rect(40, 0, 70, 30), True)], pattern="windmills", sizeMm=8)]),
        case("quilt-lines-after-running", [polyline("l", "red", [(0, -5), (40, -5)]),
                                           quilt("q", "red", [corners(rect(0, 0, 40, 20), True)], angleDeg=90, sizeMm=8)]),
        # "Set start": the quilt begins at its first anchor, far from the needle.
        case("quilt-locked-start", [polyline("l", "red", [(-10, -1), (-1, -1)]),
                                    dict(quilt("q", "red", [corners([(30, 30), (0, 30), (0, 0), (30, 0)], True)], pattern="diamonds",
                                               sizeMm=8), startLocked=True)]),
    ]


def drawn_cases():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "compile_corpus_drawn.json")) as f:
        return json.load(f)


if __name__ == "__main__":
    print(json.dumps(cases() + drawn_cases(), separators=(",", ":")))
