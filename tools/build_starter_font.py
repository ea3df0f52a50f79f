#!/usr/bin/python3
"""Builds the starter stitch font "Tessaline Block" and its licence notice:
engine/fonts/starter/Tessaline-Block-fonts.zip and OFL.txt.

The letters are the outlines of Liberation Sans Bold (Debian's
fonts-liberation2; SIL Open Font License 1.1), compiled into stitches by the
engine itself (tessaline-cli compile), one project per glyph:

  Tessaline Block, 10 mm              satin along the centre line
  Tessaline Block, 25 mm              fill
  Tessaline Block two-colour, 25 mm   fill, then a running outline in a second colour

Each glyph keeps the font's metrics: the pen at x = 0, the baseline at
y = 0 (y down), the advance width of the outline font. tessaline-cli
font-backup gives every font its content identity and writes the library
backup, the form in which the fonts join the library.

  /usr/bin/python3 tools/build_starter_font.py build/native/engine/cli/tessaline-cli

(Debian's python3, which has python3-fonttools.) Run once; the output is
stored in the repository, so the build and the tests never read the font.
"""
import concurrent.futures
import hashlib
import json
import os
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_satin_letters import AnchorPen  # noqa: E402

FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"
COPYRIGHT = "/usr/share/doc/fonts-liberation2/copyright"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "fonts", "starter")
CHARACTERS = ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
              "ÄÖÜäöüß.,:;!?-'\"()&/+")
PALETTE = [{"id": "navy", "hex": "#1f2a44", "name": "Navy"}, {"id": "gold", "hex": "#d4a017", "name": "Gold"}]
VARIANTS = [
    {"name": "Tessaline Block", "heightMm": 10,
     "layers": [("navy", {"mode": "satin", "style": "centerline"})]},
    {"name": "Tessaline Block", "heightMm": 25,
     "layers": [("navy", {"mode": "fill"})]},
    {"name": "Tessaline Block two-colour", "heightMm": 25,
     "layers": [("navy", {"mode": "fill"}), ("gold", {"mode": "running", "stitchLenMm": 2})]},
]
COMMANDS = ["stitch", "jump", "trim", "colorChange", "stop", "end"]


def project_of(subpaths, layers):
    objects = [{"id": "layer-%d" % i, "name": "Layer %d" % i, "colorId": color,
                "path": {"subpaths": subpaths}, "params": params, "visible": True}
               for i, (color, params) in enumerate(layers)]
    return {"designName": "Glyph", "objects": objects, "palette": PALETTE,
            "hoop": {"name": "Glyph", "widthMm": 200, "heightMm": 200}}


def compile_glyph(cli, folder, key, project):
    source = os.path.join(folder, key + ".json")
    plan_path = os.path.join(folder, key + ".plan.json")
    with open(source, "w") as f:
        json.dump(project, f)
    subprocess.run([cli, "compile", source, "--plan", plan_path], check=True, stdout=subprocess.DEVNULL)
    with open(plan_path) as f:
        plan = json.load(f)
    stitches = []
    for i, code in enumerate(plan["commands"]):
        cmd = COMMANDS[code]
        if cmd == "end" or (not stitches and cmd in ("jump", "trim")):
            continue
        stitches.append({"cmd": cmd, "x": round(plan["xy"][2 * i], 2), "y": round(plan["xy"][2 * i + 1], 2)})
    threads = [{"id": t["id"], "name": t["name"], "hex": t["hex"]} for t in plan["meta"]["threadOrder"]]
    return stitches, threads


def main():
    cli = os.path.abspath(sys.argv[1])
    font = TTFont(FONT)
    glyph_set = font.getGlyphSet()
    cmap = font.getBestCmap()
    cap = font["OS/2"].sCapHeight
    advances = font["hmtx"].metrics
    fonts = []
    with tempfile.TemporaryDirectory() as folder, concurrent.futures.ThreadPoolExecutor(3) as pool:
        for v, variant in enumerate(VARIANTS):
            scale = variant["heightMm"] / cap
            jobs = {}
            for n, ch in enumerate(CHARACTERS):
                pen = AnchorPen(glyph_set, scale, 0)
                glyph_set[cmap[ord(ch)]].draw(pen)
                project = project_of(pen.subpaths, variant["layers"])
                jobs[ch] = pool.submit(compile_glyph, cli, folder, "%d-%d" % (v, n), project)
            glyphs = {}
            for ch, job in jobs.items():
                stitches, threads = job.result()
                glyphs[ch] = {"character": ch, "stitches": stitches, "threads": threads,
                              "advanceMm": round(advances[cmap[ord(ch)]][0] * scale, 3),
                              "baselineMm": 0, "offsetXMm": 0}
            fonts.append({"id": "", "contentVersion": "", "name": variant["name"], "family": variant["name"],
                          "sizeLabel": "%d mm" % variant["heightMm"], "nominalHeightMm": variant["heightMm"],
                          "capHeightMm": variant["heightMm"], "letterSpacingMm": 0,
                          "wordSpacingMm": round(advances[cmap[ord(" ")]][0] * scale, 3),
                          "glyphs": glyphs, "source": "backup"})
        fonts_path = os.path.join(folder, "fonts.json")
        with open(fonts_path, "w") as f:
            json.dump(fonts, f)
        os.makedirs(OUT, exist_ok=True)
        subprocess.run([cli, "font-backup", fonts_path, os.path.join(OUT, "Tessaline-Block-fonts.zip")], check=True)

    # The licence: the copyright paragraph of the Debian package, unfolded.
    lines = open(COPYRIGHT).read().split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("Copyright:"))
    notice = ["Tessaline Block is a stitch font made from the outlines of Liberation Sans Bold",
              "(fonts-liberation2 %s, sha256 %s)." % (font["name"].getDebugName(5),
                                                    hashlib.sha256(open(FONT, "rb").read()).hexdigest()),
              "It is a Modified Version of that Font Software and is licensed under the same terms.", ""]
    for line in lines[start:]:
        if line.startswith("Files:") and len(notice) > 5:
            break
        text = line[1:] if line.startswith(" ") else line
        notice.append("" if text == "." else text)
    with open(os.path.join(OUT, "OFL.txt"), "w") as f:
        f.write("\n".join(notice).rstrip() + "\n")


if __name__ == "__main__":
    main()
