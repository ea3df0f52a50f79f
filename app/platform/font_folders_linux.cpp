// Linux font folders: the <dir> entries of fontconfig's configuration.
#include <fontconfig/fontconfig.h>

#include "app/platform/font_folders.h"

namespace platform {

std::vector<std::filesystem::path> font_folders() {
  std::vector<std::filesystem::path> folders;
  // A configuration of its own, loaded without scanning any font: the
  // process-wide one would keep the first FONTCONFIG_FILE for good.
  FcConfig* config = FcInitLoadConfig();
  if (!config) return folders;
  if (FcStrList* dirs = FcConfigGetFontDirs(config)) {
    while (FcChar8* dir = FcStrListNext(dirs)) folders.emplace_back(reinterpret_cast<const char*>(dir));
    FcStrListDone(dirs);
  }
  FcConfigDestroy(config);
  return folders;
}

}  // namespace platform
