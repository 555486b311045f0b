#pragma once
// INI text reader and writer: the profile functions where the platform has
// none. Works on the whole text of a file, so that it can be tested without
// files; profile_io_posix.cpp reads and replaces the file around it.
//
// Rules (those of the platform profile functions the settings code relies on):
//   1. A section line is "[name]" (blanks before "[" allowed); a key line is
//      "key=value" inside a section. Names compare without regard to case
//      (ASCII letters). Lines starting with ";" or "#" are comments.
//   2. The first section of a name and its first key of a name are the ones
//      read and written.
//   3. A value is read without the blanks (bytes 0 to 32) around it.
//   4. Writing replaces the key's line; a new key goes after the last
//      non-blank line of its section; a new section goes at the end of the
//      text, after a blank line when the text does not end with one.
//   5. Removing a key removes its whole line; a missing key changes nothing.
//   6. Every other line, comments and line ends included, stays byte for byte.
//      New lines take the line end of the text's first line ("\n" if none).
//   7. A value is one line: writing cuts it at its first CR or LF.
//
// No state record. Operations:
//   ini_read    the value of a key, if present
//   ini_write   set or remove a key in the text

#include <optional>
#include <string>
#include <string_view>

namespace verno::settings {

// The value of `key` in `section` of `text` without surrounding blanks;
// nothing when the section or key is missing.
std::optional<std::string> ini_read(std::string_view text, std::string_view section,
                                    std::string_view key);

// Sets `key` in `section` of `text` to `value`, or removes it when `value` is
// null. Returns true when the text changed.
bool ini_write(std::string& text, std::string_view section, std::string_view key,
               const char* value);

}  // namespace verno::settings
