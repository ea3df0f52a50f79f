#!/usr/bin/python3
"""Writes the layout oracle the outline-lettering tests compare against,
web/lettering/fixtures/dejavu-sans-layout.json: for each line of a text in
DejaVu Sans, the glyphs HarfBuzz places (hb-shape, kerning by the font's
Latin tables) with their pen positions, and each glyph's exact outline
bounds, the em and the cap height (declared, and the top of "H") as
fontTools reads them.

  /usr/bin/python3 tools/make_layout_oracle.py

(Debian's python3-fonttools, libharfbuzz-bin and fonts-dejavu-core.) Run
once; the output is stored in the repository with the font file's SHA-256,
so the test knows the font it was made from.
"""
import hashlib
import json
import os
import subprocess

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
OUT = os.path.join(os.path.dirname(__file__), "..", "web", "lettering", "fixtures", "dejavu-sans-layout.json")
# "AV", "Wa", "Ta" and "Av" are kerned pairs; the space and the second line give the line step.
LINES = ["AVATAR Wave", "Tay & Anna"]


def shaped(text):
    out = subprocess.run(
        ["hb-shape", FONT, text, "--output-format=json", "--no-glyph-names", "--script=Latn", "--language=en"],
        check=True,
        capture_output=True,
        text=True,
    ).stdout
    return json.loads(out)


def h_top(glyph_set, cmap):
    bounds = BoundsPen(glyph_set)
    glyph_set[cmap[ord("H")]].draw(bounds)
    return bounds.bounds[3]


def main():
    font = TTFont(FONT)
    glyph_set = font.getGlyphSet()
    order = font.getGlyphOrder()
    cmap = font.getBestCmap()
    lines = []
    for text in LINES:
        pen_x = 0
        glyphs = []
        for g in shaped(text):
            char = text[g["cl"]]
            name = order[g["g"]]
            bounds = BoundsPen(glyph_set)
            glyph_set[name].draw(bounds)
            if not char.isspace():
                assert cmap[ord(char)] == name, (char, name)
                glyphs.append({"char": char, "penX": pen_x, "bounds": list(bounds.bounds)})
            pen_x += g["ax"]
        lines.append({"text": text, "glyphs": glyphs})
    with open(FONT, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    oracle = {
        "font": os.path.basename(FONT),
        "sha256": digest,
        "unitsPerEm": font["head"].unitsPerEm,
        # OS/2 version 1 declares no cap height: the top of "H" stands in.
        "declaredCapHeight": getattr(font["OS/2"], "sCapHeight", None),
        "hTop": h_top(glyph_set, cmap),
        "lines": lines,
    }
    with open(OUT, "w") as f:
        json.dump(oracle, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
