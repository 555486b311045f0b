#pragma once
// EditorConfig for the console tool: the lookup that project settings call
// for each source, through the EditorConfig core library where the build has
// it (editorconfig_library.cpp), or none (editorconfig_absent.cpp).
//
// No state record. Operations:
//   editorconfig_lookup      the lookup to install, or null without the library
//   editorconfig_available   whether this build reads .editorconfig files
#include "settings/project_settings.h"

namespace verno::cli {

settings::EditorConfigLookup editorconfig_lookup();

bool editorconfig_available();

}  // namespace verno::cli
