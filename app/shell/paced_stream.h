// An input stream over bytes for large scheme answers that lets the window
// redraw while WebKit reads it.
//
// WebKit reads a scheme answer 8 KiB at a time, each read completing at a
// priority above GTK's redraw, so a memory stream of hundreds of MiB would
// hold off every frame until the last byte. This stream completes its reads
// at idle priority instead: frames and input go first, the transfer goes on
// whenever the main loop has nothing more urgent. Main thread only.
//
//   GInputStream* stream = shell::paced_stream_new(bytes);  // takes a reference
#pragma once

#include <gio/gio.h>

namespace shell {

GInputStream* paced_stream_new(GBytes* bytes);

}  // namespace shell
