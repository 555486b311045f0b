#pragma once
// Profile functions: the two operations through which the settings file is
// read and written. Windows: GetPrivateProfileStringA and
// WritePrivateProfileStringA. Elsewhere: our own INI reader and writer
// (ini.h) with the behaviour the settings code relies on.
//
// No state record: each call reads (and a write rewrites) the file.
// Operations:
//   read_profile_string    a value's text, blanks around it removed
//   write_profile_string   create, replace or (text null) remove a key

namespace verno::settings {

// Copies the value of `key` in `section` of `file` into `buffer` of `size`
// bytes, without the blanks around it and cut to size - 1 characters; returns
// the number of characters copied: 0 for a missing key, an empty value or a
// missing file. The buffer is always zero-terminated.
int read_profile_string(const char* section, const char* key, char* buffer, int size,
                        const char* file);

// Creates or replaces `key` in `section` of `file` with `text` (creating the
// file and the section as needed); removes the key when `text` is null.
// Returns 0 on success; callers may ignore failures.
int write_profile_string(const char* section, const char* key, const char* text,
                         const char* file);

}  // namespace verno::settings
