// Which WebKit renderer the page gets. WebKit's DMA-BUF renderer needs a GPU
// render node; without one (virtual machines, remote X sessions) it never
// presents a frame and the window stays on its first paint. The
// shared-memory renderer works everywhere, so the shell picks it there.
//
//   platform::choose_renderer();   // before GTK and WebKit start
#pragma once

#include <filesystem>

namespace platform {

// True when the folder of DRM devices holds no render node ("renderD*").
bool lacks_render_node(const std::filesystem::path& dri = "/dev/dri");

// Sets WEBKIT_DISABLE_DMABUF_RENDERER=1 when there is no render node; a value
// the user set is kept either way.
void choose_renderer();

}  // namespace platform
