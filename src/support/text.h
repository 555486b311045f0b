#pragma once
// Character and string helpers on zero-terminated Windows-1252 texts.
//
// Case and letters come from the tables of charclass.h, never the locale. A
// blank is any byte from 0 to 32; bytes from 128 up are never blanks.
//
// Operations: text_compare_nocase, text_fold_upper, text_fold_lower,
// is_letter_or_digit, is_ascii_letter, text_trim, multi_text_length.

#include <cstdint>

namespace verno::support {

// -1, 0 or 1; a prefix sorts first; letters order by their upper-case codes.
int text_compare_nocase(const char* first, const char* second);

// dst holds src folded, zero-terminated; returns the terminating zero in dst.
// src and dst may be the same buffer.
char* text_fold_upper(const char* src, char* dst);
char* text_fold_lower(const char* src, char* dst);

bool is_letter_or_digit(unsigned char c);   // upper, lower or digit
bool is_ascii_letter(unsigned char c);      // A-Z, a-z

// Removes blanks at both ends in place; returns text.
char* text_trim(char* text);

// Bytes of a list of texts ending with an empty text, all terminators included.
std::uint16_t multi_text_length(const char* list);

}  // namespace verno::support
