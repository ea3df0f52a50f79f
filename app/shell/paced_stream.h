// An input stream over bytes for large scheme answers that lets the window
// redraw while WebKit reads it.
//
// WebKit reads a scheme answer 8 KiB at a time, each read completing at a
// priority above GTK's redraw, so a memory stream of hundreds of MiB would
// hold off every frame until the last byte. This stream hands over at most
// 1 MiB per 16 ms and waits out the rest of each window, so frames and input
// get their turn between pieces, and the page's process, which takes every
// piece on its own main thread, is never flooded (up to 64 MiB/s). Its reads
// complete at the default priority, not at idle: on a machine that paints
// more slowly than the page animates (the start-up screen's spinner under
// software rendering), the main loop is never idle, and idle reads would
// never finish the engine's download. Main thread only.
//
//   GInputStream* stream = shell::paced_stream_new(bytes);  // takes a reference
#pragma once

#include <gio/gio.h>

namespace shell {

GInputStream* paced_stream_new(GBytes* bytes);

}  // namespace shell
