// An input stream over bytes for large scheme answers that lets the window
// redraw while WebKit reads it.
//
// WebKit reads a scheme answer 8 KiB at a time, each read completing at a
// priority above GTK's redraw, so a memory stream of hundreds of MiB would
// hold off every frame until the last byte. This stream completes its reads
// at idle priority instead, and hands over at most 1 MiB per 16 ms: frames
// and input go first in this process, and the page's process, which takes
// every piece on its own main thread, is never flooded (up to 64 MiB/s).
// Main thread only.
//
//   GInputStream* stream = shell::paced_stream_new(bytes);  // takes a reference
#pragma once

#include <gio/gio.h>

namespace shell {

GInputStream* paced_stream_new(GBytes* bytes);

}  // namespace shell
