#!/usr/bin/env python3
"""Writes the parity cases of the in-the-hoop jobs: articles of every kind
compiled, the seam, envelope, front and cut jobs, and a package of frames.

  python3 engine/ith/ith_job_corpus.py > engine/parity/corpus/ith_jobs.jsonl
"""
import json

SNAP = {"maxSatinStitchMm": 8, "runningDynamicStrength": 4, "trimThresholdMm": 8, "tieStitchMm": 0.7,
        "machineSpeedSpm": 600}
PALETTE = [{"id": "red", "hex": "#cb3939", "name": "Red"}, {"id": "blue", "hex": "#2871c5", "name": "Blue"}]


def anchor(x, y, h_in=None, h_out=None):
    pt = lambda p: None if p is None else {"x": round(p[0], 3), "y": round(p[1], 3)}
    return {"p": pt((x, y)), "hIn": pt(h_in), "hOut": pt(h_out), "smooth": h_in is not None}


def ring(points):
    return {"closed": True, "anchors": [anchor(x, y) for x, y in points]}


def rect(x, y, w, h):
    return ring([(x, y), (x + w, y), (x + w, y + h), (x, y + h)])


def circle(cx, cy, r):
    k = 0.5523 * r
    return {"closed": True, "anchors": [
        anchor(cx + r, cy, (cx + r, cy - k), (cx + r, cy + k)),
        anchor(cx, cy + r, (cx + k, cy + r), (cx - k, cy + r)),
        anchor(cx - r, cy, (cx - r, cy + k), (cx - r, cy - k)),
        anchor(cx, cy - r, (cx - k, cy - r), (cx + k, cy - r))]}


def layer(lid, name, location, face):
    return {"id": lid, "name": name, "location": location, "face": face}


def params(kind, openings=(), motifs=(), parts=(), attachments=None, envelope=None):
    """The workflow template of the kind, as the engine's ithTemplate writes it."""
    raw, env = kind == "raw-edge", kind == "envelope"
    layers = [layer("front", "ith.layer.front", "top", "right"),
              layer("back", "ith.layer.back", "bottom", "right") if raw else
              layer("back", "ith.layer.envelope1" if env else "ith.layer.back", "top", "wrong")]
    if env:
        layers.append(layer("back-overlap", "ith.layer.envelope2", "top", "wrong"))
    steps = [{"id": "placement", "kind": "placement"},
             {"id": "front", "kind": "action", "messageKey": "ith.action.front", "layerIds": ["front"]},
             {"id": "fix", "kind": "fix"},
             {"id": "motif", "kind": "motif", "objectIds": list(motifs)}]
    if parts:
        steps.append({"id": "attach", "kind": "action", "action": "attach-parts", "note": "Lay the tabs"})
    steps.append({"id": "back", "kind": "action", "layerIds": ["back"],
                  "messageKey": "ith.action.backRaw" if raw else "ith.action.envelope1" if env else "ith.action.back"})
    if env:
        steps.append({"id": "back-overlap", "kind": "action", "messageKey": "ith.action.envelope2",
                      "layerIds": ["back-overlap"]})
    steps.append({"id": "seam", "kind": "seam", "useOpenings": not env})
    steps.append({"id": "finish", "kind": "finish", "messageKey": "ith.finish.flat"})
    p = {"mode": "ith", "kind": kind, "stitchLenMm": 2.5, "passes": 2, "frontSeamOffsetMm": 0.5, "allowanceMm": 5,
         "openings": [{"ring": r, "position": pos, "lengthMm": length, "purpose": "turn"} for r, pos, length in openings],
         "layers": layers, "steps": steps, "preparedPartIds": list(parts)}
    if envelope:
        p["envelope"] = envelope
    if attachments:
        p["attachments"] = attachments
    return p


def obj(oid, color, subpaths, p, **fields):
    o = {"id": oid, "name": "Object " + oid, "colorId": color, "path": {"subpaths": subpaths}, "params": p,
         "visible": True}
    o.update(fields)
    return o


def project(objects, hoop=200):
    return {"designName": "In the hoop", "objects": objects, "palette": PALETTE,
            "hoop": {"name": "Test", "widthMm": hoop, "heightMm": hoop}}


def job(kind, **fields):
    return {"fn": "ith.job", "args": dict({"kind": kind, "snap": SNAP}, **fields)}


RUNNING = {"mode": "running", "stitchLenMm": 2.5}
FILL = {"mode": "fill", "angleDeg": 45, "spacingMm": 0.4, "maxStitchLenMm": 4, "pullCompMm": 0.2,
        "underlay": "none", "pattern": "standard"}
ENVELOPE = {"start": {"x": 0, "y": 30}, "end": {"x": 100, "y": 30}, "overlapMm": 20, "hemMm": 10}
BOTTOM = [(0, 0.65625, 30)]  # the template's opening of a 100 x 60 rectangle


def compiled(kind, openings, envelope=None, tie=False):
    article = obj("t", "red", [rect(0, 0, 100, 60)], params(kind, openings, motifs=["m", "f"], envelope=envelope))
    motifs = [obj("m", "blue", [rect(20, 20, 10, 10)], RUNNING), obj("f", "blue", [rect(50, 15, 20, 20)], FILL)]
    return job("compile", project=project(motifs + [article]), options={"tieStitches": tie})


def tabs():
    a = obj("tabA", "red", [rect(200, 0, 20, 10)], params("turn-flat", [(0, 2 / 3, 15)]))
    b = obj("tabB", "blue", [rect(250, 0, 30, 10)], params("turn-flat", [(0, 0.6875, 15)]))
    attachments = [{"partId": "tabA", "position": {"x": 30, "y": 0}, "angleDeg": 0},
                   {"partId": "tabB", "position": {"x": 70, "y": 0}, "angleDeg": 0}]
    t = obj("t", "red", [rect(0, 0, 100, 60)], params("turn-flat", BOTTOM, motifs=["m"], parts=["tabA", "tabB"],
                                                       attachments=attachments))
    return [a, b, obj("m", "blue", [rect(20, 20, 10, 10)], RUNNING), t]


framed = rect(0, 0, 60, 40)
hole = rect(20, 10, 20, 20)
cases = [
    compiled("turn-flat", BOTTOM),
    compiled("turn-filled", BOTTOM, tie=True),
    compiled("raw-edge", []),
    compiled("envelope", [], envelope=ENVELOPE),
    job("ith-seam", path={"subpaths": [circle(0, 0, 30)]}, params=params("turn-flat", [(0, 0.25, 20)]),
        sourceKey="parity:circle"),
    job("ith-seam", path={"subpaths": [framed, hole]},
        params=params("turn-flat", [(0, 0.1, 10), (0, 0.15, 10), (1, 0.9, 8)])),
    job("ith-envelope", path={"subpaths": [rect(0, 0, 100, 60)]},
        params={"envelope": ENVELOPE, "allowanceMm": 5}),
    job("ith-front", path={"subpaths": [circle(0, 0, 30)]}, params={"allowanceMm": 0.5}),
    job("ith-cut", path={"subpaths": [framed, hole]}, params={"allowanceMm": 5}),
    job("ith-cut", path={"subpaths": [rect(0, 0, 10, 10)]}, params={"allowanceMm": 101}),
    job("ith-cut", path={"subpaths": [ring([(0, 0), (100, 0), (100, 20), (20, 20), (20, 60), (0, 60)])]},
        params={"allowanceMm": 5}),
    job("ith-package", project=project(tabs())),
    job("compile", project=project(tabs()), options={"ithFrameRootId": "tabB", "tieStitches": True}),
]
for c in cases:
    print(json.dumps(c, separators=(",", ":")))
