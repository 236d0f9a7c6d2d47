#!/usr/bin/env python3
"""mk_pages.py OUTDIR: writes the two benchmark pages into OUTDIR, each twice,
as a page description for the page player and as PostScript for
Ghostscript, with the same content:

  text.json, text.ps    A4 text and vector page: a headline, two columns of
                        9 pt body text, captions, a bar chart, a pie chart, a
                        line plot, tint ramps and thin rules. Deterministic.
  photo.json, photo.ps  A4 full-bleed RGB image (OUTDIR/photo.ppm, 2480 x 3508,
                        made first by gen_photo), stretched to the page.

A page description is JSON: {"page": {"width_pt": W, "height_pt": H},
"ops": [...]}, in points (1/72 in) with the origin at the bottom left, as in
PostScript. The ops:
  {"op": "text", "x", "y", "font", "size", "rgb": [r, g, b], "text"}  baseline start
  {"op": "fill_rect", "x", "y", "w", "h", "rgb"}
  {"op": "stroke_rect", "x", "y", "w", "h", "rgb", "width"}
  {"op": "polyline", "points": [[x, y], ...], "rgb", "width"}
  {"op": "fill_polygon", "points": [[x, y], ...], "rgb"}
  {"op": "image", "x", "y", "w", "h", "file"}  8-bit RGB PPM (P6), drawn to the rect
Fonts are PostScript base names; a player maps them onto installed outline
fonts of the same style (DejaVu Serif for Times-Roman, DejaVu Sans for
Helvetica*).
"""
import json
import math
import os
import random
import sys

W_PT, H_PT = 595.276, 841.89  # A4

# One seed for the whole page: body text, bar heights and the plot's noise
# are drawn in that order, so the page never changes.
random.seed(12345)

WORDS = ("the of and to in is that for it as with was on be by this are from at or an which "
         "printer colour halftone plane raster stripe encoder lookup table cyan magenta yellow black "
         "resolution dither threshold compression bitmap pipeline driver spool page band render "
         "image vector glyph font stroke fill gradient profile gamut device output input").split()

# The chart colours, used in turn.
COLOURS = [(0.9, 0.2, 0.1), (0.1, 0.4, 0.8), (0.95, 0.75, 0.1), (0.2, 0.6, 0.3), (0.6, 0.2, 0.6),
           (0.3, 0.3, 0.3)]


def body_line(chars):
    """Random words up to about `chars` characters, capitalised."""
    words, length = [], 0
    while length < chars:
        word = random.choice(WORDS)
        words.append(word)
        length += len(word) + 1
    text = " ".join(words)
    return text[0].upper() + text[1:]


def text_page():
    ops = []

    def text(x, y, font, size, rgb, s):
        ops.append({"op": "text", "x": x, "y": y, "font": font, "size": size, "rgb": list(rgb), "text": s})

    # Headline, subtitle and rule.
    text(40, 790, "Helvetica-Bold", 26, (0.10, 0.25, 0.65), "Quarterly Printer Pipeline Report")
    text(40, 770, "Helvetica-Oblique", 12, (0.8, 0.1, 0.1),
         "Halftone, colour lookup and JBIG plane compression at 600 dpi")
    ops.append({"op": "polyline", "points": [[40, 760], [555, 760]], "rgb": [0, 0, 0], "width": 0.8})
    # Two columns of 50 lines of body text.
    for x in (40, 305):
        y = 745
        for _ in range(50):
            text(x, round(y, 2), "Times-Roman", 9, (0, 0, 0), body_line(58))
            y -= 10.5
    text(40, 218, "Helvetica-Bold", 11, (0, 0.5, 0.3), "Figure 1. Throughput by stage")
    text(305, 218, "Helvetica-Bold", 11, (0, 0.5, 0.3), "Figure 2. Share of time")
    # Bar chart: grid lines, then twelve filled and outlined bars.
    for i in range(6):
        y = 60 + i * 28
        ops.append({"op": "polyline", "points": [[40, y], [280, y]], "rgb": [0.5, 0.5, 0.5], "width": 0.3})
    for i in range(12):
        h = round(random.uniform(20, 140), 1)
        ops.append({"op": "fill_rect", "x": 50 + i * 19, "y": 60, "w": 14, "h": h, "rgb": list(COLOURS[i % 6])})
        ops.append({"op": "stroke_rect", "x": 50 + i * 19, "y": 60, "w": 14, "h": h, "rgb": [0, 0, 0],
                    "width": 0.5})
    # Pie chart: each slice a polygon from the centre along its arc (a point
    # every 3 degrees or so), outlined in white.
    start = 0.0
    for i, share in enumerate((0.31, 0.22, 0.17, 0.12, 0.1, 0.08)):
        end = start + share * 360
        points = [[430, 130]]
        steps = max(2, int((end - start) / 3))
        for k in range(steps + 1):
            angle = math.radians(start + (end - start) * k / steps)
            points.append([round(430 + 75 * math.cos(angle), 2), round(130 + 75 * math.sin(angle), 2)])
        ops.append({"op": "fill_polygon", "points": points, "rgb": list(COLOURS[i])})
        ops.append({"op": "polyline", "points": points + [points[0]], "rgb": [1, 1, 1], "width": 0.5})
        start = end
    # Line plot over the bars: a sine with noise.
    points = [[57, 80]]
    for i in range(1, 60):
        points.append([round(57 + i * 3.8, 1), round(120 + 40 * math.sin(i / 6.0) + random.uniform(-8, 8), 1)])
    ops.append({"op": "polyline", "points": points, "rgb": [0.9, 0.1, 0.5], "width": 1.5})
    # Tint ramps: cyan and magenta from full to none.
    for i in range(40):
        v = round(1 - i / 39, 3)
        ops.append({"op": "fill_rect", "x": round(40 + i * 6.4, 2), "y": 30, "w": 6.4, "h": 14, "rgb": [v, 1, 1]})
        ops.append({"op": "fill_rect", "x": round(305 + i * 6.25, 2), "y": 30, "w": 6.25, "h": 14,
                    "rgb": [1, v, 1]})
    for i in range(12):
        text(50 + i * 19, 50, "Helvetica", 8, (0, 0, 0), "Q%d" % (i + 1))
    text(40, 18, "Helvetica", 8, (0, 0, 0),
         "Source: synthetic benchmark page, deterministic seed 12345.  Page 1 of 1")
    return {"page": {"width_pt": W_PT, "height_pt": H_PT}, "ops": ops}


def photo_page():
    return {"page": {"width_pt": W_PT, "height_pt": H_PT},
            "ops": [{"op": "image", "x": 0, "y": 0, "w": W_PT, "h": H_PT, "file": "photo.ppm"}]}


def ps_string(s):
    return "(" + s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def ps_rgb(c):
    return "%g %g %g setrgbcolor" % tuple(c)


def ps_path(points):
    first = points[0]
    rest = " ".join("%g %g lineto" % (x, y) for x, y in points[1:])
    return "newpath %g %g moveto %s" % (first[0], first[1], rest)


def to_postscript(page, outdir):
    """The page as one PostScript page; an image op is the last op drawn,
    its pixels following the image operator inline."""
    width, height = page["page"]["width_pt"], page["page"]["height_pt"]
    lines = ["%!PS-Adobe-3.0", "%%%%BoundingBox: 0 0 %d %d" % (round(width), round(height)),
             "%%Pages: 1", "%%EndComments", "%%Page: 1 1",
             "<< /PageSize [%.3f %.3f] >> setpagedevice" % (width, height)]
    pixels = None
    for op in page["ops"]:
        kind = op["op"]
        if kind == "text":
            lines.append("/%s findfont %g scalefont setfont %s %g %g moveto %s show"
                         % (op["font"], op["size"], ps_rgb(op["rgb"]), op["x"], op["y"], ps_string(op["text"])))
        elif kind == "fill_rect":
            lines.append("%s %g %g %g %g rectfill" % (ps_rgb(op["rgb"]), op["x"], op["y"], op["w"], op["h"]))
        elif kind == "stroke_rect":
            lines.append("%s %g setlinewidth %g %g %g %g rectstroke"
                         % (ps_rgb(op["rgb"]), op["width"], op["x"], op["y"], op["w"], op["h"]))
        elif kind == "polyline":
            lines.append("%s %g setlinewidth %s stroke" % (ps_rgb(op["rgb"]), op["width"], ps_path(op["points"])))
        elif kind == "fill_polygon":
            lines.append("%s %s closepath fill" % (ps_rgb(op["rgb"]), ps_path(op["points"])))
        elif kind == "image":
            data = open(os.path.join(outdir, op["file"]), "rb").read()
            magic, size, maxval, pixels = data.split(b"\n", 3)
            w, h = map(int, size.split())
            lines.append("gsave %g %g translate %g %g scale /DeviceRGB setcolorspace"
                         % (op["x"], op["y"], op["w"], op["h"]))
            lines.append("<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [0 1 0 1 0 1] "
                         "/ImageMatrix [%d 0 0 -%d 0 %d] /DataSource currentfile >> image" % (w, h, w, h, h))
            break
    head = ("\n".join(lines) + "\n").encode()
    if pixels is None:
        return head + b"showpage\n%%EOF\n"
    return head + pixels + b"\ngrestore showpage\n%%EOF\n"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    for name, page in (("text", text_page()), ("photo", photo_page())):
        if name == "photo" and not os.path.exists(os.path.join(out, "photo.ppm")):
            sys.exit("photo.ppm missing: run gen_photo 2480 3508 %s/photo.ppm first" % out)
        with open(os.path.join(out, name + ".json"), "w") as f:
            json.dump(page, f, indent=0)
        with open(os.path.join(out, name + ".ps"), "wb") as f:
            f.write(to_postscript(page, out))


if __name__ == "__main__":
    main()
