#pragma once
// The platform half of the settings location (location_win.cpp,
// location_posix.cpp): the program file's path and the rich-edit library.
#include <cstdint>

namespace verno::settings {

// Owned text: the program file's full path, never cut ("" when unknown).
char* program_file_path();

// Handle of "riched20.dll", else "riched32.dll"; 0 when neither loads or the
// platform has none.
std::uintptr_t load_rich_edit_library();
void unload_rich_edit_library(std::uintptr_t library);

}  // namespace verno::settings
