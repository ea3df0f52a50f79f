#!/usr/bin/python3
"""Exports the outlines of capital letters and digits of a free font as
satin test shapes: engine/stitch/satin/satin_letters.json.

The glyphs come from DejaVu Sans (Debian's fonts-dejavu-core; licence: the
Bitstream Vera / DejaVu font licence, free to copy and embed), scaled so
that a capital is 30 mm high, y pointing down, each letter at the origin.
Quadratic curves become the cubic anchors the design model uses.

  /usr/bin/python3 tools/export_satin_letters.py > engine/stitch/satin/satin_letters.json

(Debian's python3, which has python3-fonttools.)

Run once; the output is stored in the repository, so the build and the
tests never read the font.
"""
import hashlib
import json
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
CAP_HEIGHT_MM = 30
CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def r(v):
    return round(v, 4)


class AnchorPen(BasePen):
    """Collects closed sub-paths of anchors {p, hIn, hOut, smooth}."""

    def __init__(self, glyph_set, scale, top):
        super().__init__(glyph_set)
        self.scale, self.top = scale, top
        self.subpaths, self.anchors = [], None

    def pt(self, p):
        return {"x": r(p[0] * self.scale), "y": r((self.top - p[1]) * self.scale)}

    def _moveTo(self, p):
        self.anchors = [{"p": self.pt(p), "hIn": None, "hOut": None, "smooth": False}]

    def _lineTo(self, p):
        self.anchors.append({"p": self.pt(p), "hIn": None, "hOut": None, "smooth": False})

    def _curveToOne(self, c1, c2, p):
        self.anchors[-1]["hOut"] = self.pt(c1)
        self.anchors.append({"p": self.pt(p), "hIn": self.pt(c2), "hOut": None, "smooth": False})

    def _qCurveToOne(self, q, p):
        p0 = self._getCurrentPoint()
        c1 = (p0[0] + 2 / 3 * (q[0] - p0[0]), p0[1] + 2 / 3 * (q[1] - p0[1]))
        c2 = (p[0] + 2 / 3 * (q[0] - p[0]), p[1] + 2 / 3 * (q[1] - p[1]))
        self._curveToOne(c1, c2, p)

    def _closePath(self):
        a = self.anchors
        if len(a) > 1 and a[-1]["p"] == a[0]["p"]:
            a[0]["hIn"] = a[-1]["hIn"]
            a.pop()
        for anchor in a:
            anchor["smooth"] = anchor["hIn"] is not None and anchor["hOut"] is not None
        self.subpaths.append({"closed": True, "anchors": a})
        self.anchors = None

    _endPath = _closePath


def main():
    data = open(FONT, "rb").read()
    font = TTFont(FONT)
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    # The cap height: the top of the "H".
    h = font["glyf"][cmap[ord("H")]]
    h.recalcBounds(font["glyf"])
    cap = h.yMax
    scale = CAP_HEIGHT_MM / cap
    letters = []
    for ch in CHARACTERS:
        pen = AnchorPen(glyphs, scale, cap)
        glyphs[cmap[ord(ch)]].draw(pen)
        letters.append({"character": ch, "path": {"subpaths": pen.subpaths}})
    json.dump({"source": "DejaVu Sans " + font["name"].getDebugName(5) + " (fonts-dejavu-core), " + FONT.rsplit("/", 1)[1],
               "licence": "Bitstream Vera / DejaVu font licence (free redistribution and embedding)",
               "fontSha256": hashlib.sha256(data).hexdigest(),
               "capHeightMm": CAP_HEIGHT_MM,
               "letters": letters}, sys.stdout, separators=(",", ":"))
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
