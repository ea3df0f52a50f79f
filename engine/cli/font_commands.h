// The stitch-font commands of tessaline-cli:
//
//   tessaline-cli font-backup FONTS.json OUT.zip
//       FONTS.json: a JSON array of stitch-font records (id and
//       contentVersion may be empty); each is checked, given its content
//       identity and written into a library backup archive, the form in
//       which fonts join the library.
#pragma once

namespace engine::cli {

int runFontBackup(const char* fontsPath, const char* outPath);

}  // namespace engine::cli
