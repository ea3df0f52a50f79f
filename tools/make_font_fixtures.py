#!/usr/bin/python3
"""Builds the small outline fonts the lettering tests read, in
web/lettering/fixtures/ (each a few glyphs drawn here; no font is copied):

  cff-cap.otf        CFF outlines, an OS/2 cap height of 720, an unencoded glyph
  glyf-h.ttf         TrueType outlines, no OS/2 cap height, an "H" 650 high,
                     its character map first in format 6 (which the parser
                     refuses), then in format 4
  glyf-cmap6.ttf     the same with the format-6 character map only
  glyf-plain.woff    WOFF 1 of TrueType outlines, no OS/2 cap height and no "H"
  glyf-plain.woff2   the same in WOFF 2, which the page refuses
  glyf-vah.ttf       TrueType outlines of "A", "V" and "H" under the full name
                     "VAH", which its own glyphs can write (an installed font
                     in the end-to-end tests, its name drawn in the list)

  /usr/bin/python3 tools/make_font_fixtures.py

(Debian's python3 with python3-fonttools and python3-brotli.) Run once; the
output is stored in the repository.
"""
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import cmap_format_6

OUT = os.path.join(os.path.dirname(__file__), "..", "web", "lettering", "fixtures")
EM = 1000

# Each glyph: advance and closed contours of (x, y) corners, y up.
RECT = lambda x0, y0, x1, y1: [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
GLYPHS = {
    ".notdef": (500, [RECT(50, 0, 450, 700)]),
    "A": (600, [[(0, 0), (300, 700), (600, 0)]]),
    "V": (600, [[(0, 700), (300, 0), (600, 700)]]),
    "H": (600, [RECT(0, 0, 100, 650), RECT(500, 0, 600, 650), RECT(100, 300, 500, 380)]),
    "ornament": (700, [RECT(0, 0, 700, 700), RECT(200, 200, 500, 500)[::-1]]),
}
CODES = {"A": 0x41, "V": 0x56, "H": 0x48}


def draw(pen, contours):
    for contour in contours:
        pen.moveTo(contour[0])
        for point in contour[1:]:
            pen.lineTo(point)
        pen.closePath()


def build(names, cff, cap_height, family, full_name=None):
    fb = FontBuilder(EM, isTTF=not cff)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({CODES[n]: n for n in names if n in CODES})
    metrics = {}
    if cff:
        charstrings = {}
        for n in names:
            pen = T2CharStringPen(GLYPHS[n][0], None)
            draw(pen, GLYPHS[n][1])
            charstrings[n] = pen.getCharString()
        fb.setupCFF(family.replace(" ", ""), {"FullName": family}, charstrings, {})
    else:
        glyphs = {}
        for n in names:
            pen = TTGlyphPen(None)
            draw(pen, GLYPHS[n][1])
            glyphs[n] = pen.glyph()
        fb.setupGlyf(glyphs)
    for n in names:
        metrics[n] = (GLYPHS[n][0], 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular", **({"fullName": full_name} if full_name else {})})
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200, sCapHeight=cap_height, version=2)
    fb.setupPost()
    return fb.font


def format6_first(font, keep_format4):
    """Puts a format-6 subtable (Windows, Unicode BMP) first; the format-4 one moves to Unicode 2.0 BMP or goes."""
    table = font["cmap"]
    sub = cmap_format_6(6)
    sub.platformID, sub.platEncID, sub.language = 3, 1, 0
    sub.cmap = dict(table.getBestCmap())
    rest = [t for t in table.tables if t.format == 4][:1] if keep_format4 else []
    for t in rest:
        t.platformID, t.platEncID = 0, 3
    table.tables = [sub, *rest]


def main():
    os.makedirs(OUT, exist_ok=True)
    build([".notdef", "A", "V", "H", "ornament"], True, 720, "Fixture Cff").save(os.path.join(OUT, "cff-cap.otf"))
    for name, keep_format4 in (("glyf-h.ttf", True), ("glyf-cmap6.ttf", False)):
        glyf_h = build([".notdef", "A", "V", "H"], False, 0, "Fixture Glyf H")
        format6_first(glyf_h, keep_format4)
        glyf_h.save(os.path.join(OUT, name))
    for flavor in ("woff", "woff2"):
        plain = build([".notdef", "A", "V"], False, 0, "Fixture Plain")
        plain.flavor = flavor
        plain.save(os.path.join(OUT, f"glyf-plain.{flavor}"))
    build([".notdef", "A", "V", "H"], False, 0, "VAH", "VAH").save(os.path.join(OUT, "glyf-vah.ttf"))


if __name__ == "__main__":
    main()
