#!/usr/bin/python3
"""Renders the scalable icon to the PNG sizes the hicolor theme installs.

Run it after changing com.harlowen.tessaline.svg; the PNGs are committed
beside it so the build needs no SVG renderer.

  render_icons.py
"""
import os

import gi

gi.require_version('GdkPixbuf', '2.0')
from gi.repository import GdkPixbuf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, 'com.harlowen.tessaline.svg')

for size in (32, 128, 256):
    pixbuf = GdkPixbuf.Pixbuf.new_from_file_at_size(SOURCE, size, size)
    pixbuf.savev(os.path.join(HERE, f'com.harlowen.tessaline-{size}.png'), 'png', [], [])
