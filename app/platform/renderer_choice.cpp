/*
 * Turns off WebKit's DMA-BUF renderer through its environment variable when no render node is
 * found; a value already set, even an empty one, is left alone.
 */
#include "app/platform/renderer_choice.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace platform {

// A folder that cannot be read counts as lacking one.
bool lacks_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dri, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return false;
  }
  return true;
}

void choose_renderer() {
  if (std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER") == nullptr && lacks_render_node()) {
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  }
}

}  // namespace platform
