#pragma once
// The Windows-1252 character classes and case partners of the system.
//
// Case and letters are decided by these two tables, never by the platform's
// locale, so that 0xC4 and 0xE4 fold as a pair on every machine. The tables
// are built at compile time from the letter ranges below; the file type table
// copies the base table per type and adds its word characters.
//
// Tables: base_class_table (class word per code), case_partner_table.
// Operations: char_base_class, char_fold_upper, char_fold_lower.

#include <array>
#include <cstdint>

namespace verno::support {

// Class word bits.
inline constexpr std::uint16_t CC_UPPER = 1;        // upper-case letter
inline constexpr std::uint16_t CC_LOWER = 2;        // lower-case letter
inline constexpr std::uint16_t CC_DIGIT = 4;        // decimal digit
inline constexpr std::uint16_t CC_SEVEN_BIT = 32;   // every code below 128
inline constexpr std::uint16_t CC_LETTER = 2048;    // CC_UPPER or CC_LOWER
inline constexpr std::uint16_t CC_WORD = 4096;      // word character (per file type)

namespace charclass_detail {

// Windows-1252 letters. Upper: A-Z, 0x8A, 0x8C, 0x9F, 0xC0-0xD6, 0xD8-0xDE.
// Lower: a-z, 0x9A, 0x9C, 0xDF, 0xE0-0xF6, 0xF8-0xFF. 0x8E, 0x9E, 0xD7 and
// 0xF7 are no letters.
constexpr bool is_upper(int c) {
    return (c >= 'A' && c <= 'Z') || c == 0x8A || c == 0x8C || c == 0x9F ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE);
}
constexpr bool is_lower(int c) {
    return (c >= 'a' && c <= 'z') || c == 0x9A || c == 0x9C || c == 0xDF ||
           (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF);
}

constexpr std::array<std::uint16_t, 256> build_base() {
    std::array<std::uint16_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        std::uint16_t bits = 0;
        if (is_upper(c)) bits |= CC_UPPER;
        if (is_lower(c)) bits |= CC_LOWER;
        if (c >= '0' && c <= '9') bits |= CC_DIGIT;
        if (c < 128) bits |= CC_SEVEN_BIT;
        if (bits & (CC_UPPER | CC_LOWER)) bits |= CC_LETTER;
        // The base table's own word characters: seven-bit letters and digits.
        if ((bits & CC_SEVEN_BIT) && (bits & (CC_LETTER | CC_DIGIT))) bits |= CC_WORD;
        t[c] = bits;
    }
    return t;
}

// Partners: A-Z/a-z, 0x8A/0x9A, 0x8C/0x9C, 0x9F/0xFF, 0xC0-0xDE/0xE0-0xFE
// (0xD7 and 0xF7 excepted); 0xDF is its own partner; others map to themselves.
constexpr std::array<std::uint8_t, 256> build_partner() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<std::uint8_t>(c);
    auto pair = [&t](int upper, int lower) {
        t[upper] = static_cast<std::uint8_t>(lower);
        t[lower] = static_cast<std::uint8_t>(upper);
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    pair(0x8A, 0x9A);
    pair(0x8C, 0x9C);
    pair(0x9F, 0xFF);
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) pair(c, c + 32);
    return t;
}

}  // namespace charclass_detail

inline constexpr std::array<std::uint16_t, 256> base_class_table = charclass_detail::build_base();
inline constexpr std::array<std::uint8_t, 256> case_partner_table = charclass_detail::build_partner();

constexpr std::uint16_t char_base_class(unsigned char c) { return base_class_table[c]; }

// Upper case: the partner of a lower-case letter; everything else unchanged
// (0xDF has no upper partner other than itself).
constexpr unsigned char char_fold_upper(unsigned char c) {
    return (base_class_table[c] & CC_LOWER) ? case_partner_table[c] : c;
}
constexpr unsigned char char_fold_lower(unsigned char c) {
    return (base_class_table[c] & CC_UPPER) ? case_partner_table[c] : c;
}

}  // namespace verno::support
