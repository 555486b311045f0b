// EditorConfig where the build has no EditorConfig library (the 32-bit
// Windows build: Debian has no mingw build of it): nothing is read.
#include "cli/editorconfig.h"

namespace verno::cli {

settings::EditorConfigLookup editorconfig_lookup() { return nullptr; }

bool editorconfig_available() { return false; }

}  // namespace verno::cli
