#pragma once
// The program's names, as the title bars, the mutex and the about box use them.
namespace verno::support {

inline constexpr const char* program_title = "VERNO Source Code Beautifier";
inline constexpr const char* program_version = "1.0.0";

// Defined out of line so the core library always has one object to link.
const char* version_text();

}  // namespace verno::support
