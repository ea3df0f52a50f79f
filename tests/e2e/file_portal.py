#!/usr/bin/python3
"""A scripted file-chooser portal for end-to-end tests.

GtkFileChooserNative asks the desktop portal (org.freedesktop.portal.FileChooser
on the session bus) for its dialogs when GTK_USE_PORTAL=1. This stand-in owns
the portal's name inside the test's own D-Bus session and answers each dialog
from a script instead of showing one, so the application's real dialog code
runs while nobody has to click. With GTK_USE_PORTAL=1 GLib also resolves
proxies through the portal: that answers "direct://".

  file_portal.py ANSWERS.json LOG.jsonl

ANSWERS.json is read at every call: a list whose n-th entry answers the n-th
dialog, either a path (the user chose it) or null (the user cancelled). Each
call is appended to LOG.jsonl as {"method", "title", "options"}. "ready" is
printed once the name is owned.
"""
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="SaveFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.ProxyResolver">
    <method name="Lookup">
      <arg type="s" name="uri" direction="in"/>
      <arg type="as" name="proxies" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

answers_path, log_path = sys.argv[1], sys.argv[2]
calls = 0


def plain(value):
    """GVariant contents as JSON-friendly values (byte strings as text)."""
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        if value and all(isinstance(b, int) for b in value):
            return bytes(value).rstrip(b"\0").decode("utf-8", "replace")
        return [plain(v) for v in value]
    return value


def on_call(connection, sender, path, interface, method, params, invocation):
    global calls
    if interface == "org.freedesktop.portal.ProxyResolver":
        invocation.return_value(GLib.Variant("(as)", (["direct://"],)))
        return
    _parent, title, options = params.unpack()
    with open(log_path, "a") as log:
        log.write(json.dumps({"method": method, "title": title, "options": plain(options)}) + "\n")
    with open(answers_path) as f:
        answers = json.load(f)
    answer = answers[calls] if calls < len(answers) else None
    calls += 1

    token = options.get("handle_token", "t%d" % calls)
    handle = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    if answer is None:
        # GTK reads "uris" from every response, a cancelled one too: without
        # it the application reads an unset list and crashes.
        response = GLib.Variant("(ua{sv})", (1, {"uris": GLib.Variant("as", [])}))
    else:
        uri = Gio.File.new_for_path(answer).get_uri()
        response = GLib.Variant("(ua{sv})", (0, {"uris": GLib.Variant("as", [uri])}))
    connection.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response", response)


def on_get_property(connection, sender, path, interface, name):
    return GLib.Variant("u", 3) if name == "version" else None


def on_bus(connection, _name):
    for info in Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces:
        connection.register_object("/org/freedesktop/portal/desktop", info, on_call, on_get_property, None)


def on_name(_connection, _name):
    print("ready", flush=True)


def on_lost(_connection, _name):
    print("the portal name is taken", file=sys.stderr, flush=True)
    sys.exit(1)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, on_lost)
GLib.MainLoop().run()
