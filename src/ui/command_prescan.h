#pragma once
// The start-up's look at the command line before anything parses it: the
// switch "/uninst" is found by the token rules of the command line and its
// raw text cut out, so that the rest runs as if it had never been there.
//
// Operations:
//   cut_uninstall_switch   true when a token equal to "/uninst" was cut out
#include <string>

namespace verno::ui {

inline constexpr const char* UNINSTALL_SWITCH = "/uninst";

// Tokens are separated by bytes 0 to 32; a double quote or a backquote opens
// a stretch closed by the same character, in which a doubled quote stands for
// itself. Every token whose text (quotes removed) equals "/uninst" has its raw
// characters removed; the separators around it stay.
bool cut_uninstall_switch(std::string& command_line);

}  // namespace verno::ui
