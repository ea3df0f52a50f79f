#!/usr/bin/python3
"""Asks the application's window to close, as a window manager does.

Sends WM_DELETE_WINDOW to every top-level window whose title is TITLE on the
X display of $DISPLAY, the message a window manager sends when the user
presses a window's close button (the test display runs no window manager).

  close_window.py TITLE
"""
import sys

from Xlib import X, display, protocol, xauth

FAMILY_WILD = 0xFFFF
_best_auth = xauth.Xauthority.get_best_auth


def best_auth(self, family, address, dispno, types=(b"MIT-MAGIC-COOKIE-1",)):
    """The test display's cookie is written for any display (family "wild"),
    which the X library accepts but python-xlib's lookup does not."""
    for entry_family, _, _, name, data in self.entries:
        if entry_family == FAMILY_WILD and name in types:
            return name, data
    return _best_auth(self, family, address, dispno, types)


xauth.Xauthority.get_best_auth = best_auth


def names(d, window):
    for atom in (d.intern_atom('_NET_WM_NAME'), d.intern_atom('WM_NAME')):
        prop = window.get_full_property(atom, X.AnyPropertyType)
        if prop is not None:
            value = prop.value
            yield value.decode('utf-8', 'replace') if isinstance(value, bytes) else str(value)


def windows(d, root, title):
    """The top-level windows titled `title` (without a window manager they are the root's children)."""
    for child in root.query_tree().children:
        if title in names(d, child):
            yield child


def main():
    title = sys.argv[1]
    d = display.Display()
    protocols = d.intern_atom('WM_PROTOCOLS')
    delete = d.intern_atom('WM_DELETE_WINDOW')
    sent = 0
    for window in windows(d, d.screen().root, title):
        event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        sent += 1
    d.flush()
    print(sent)
    return 0 if sent else 1


if __name__ == '__main__':
    sys.exit(main())
