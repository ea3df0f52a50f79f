#!/usr/bin/python3
"""Gives or reads the X input focus of the application's top-level windows.

The test display runs no window manager, so the focus is exactly what the
application and this tool set: an application bringing a window forward
gives it the focus itself.

  window_focus.py give TITLE   the window titled TITLE takes the focus
  window_focus.py holder       prints the title of the window holding it
"""
import sys

from Xlib import X, display

from close_window import names, windows


def top_level(d, window):
    """The root's child that holds `window` (a toolkit focuses an inner window of its own)."""
    root = d.screen().root
    while window not in (None, X.NONE, X.PointerRoot):
        parent = window.query_tree().parent
        if parent == root:
            return window
        window = parent
    return None


def main():
    d = display.Display()
    if sys.argv[1:2] == ['give'] and len(sys.argv) == 3:
        found = list(windows(d, d.screen().root, sys.argv[2]))
        for window in found:
            window.set_input_focus(X.RevertToParent, X.CurrentTime)
        d.sync()
        return 0 if found else 1
    if sys.argv[1:] == ['holder']:
        holder = top_level(d, d.get_input_focus().focus)
        print(next(names(d, holder), '') if holder else '')
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main())
