#include "support/text.h"

#include <cstring>

#include "support/charclass.h"

namespace verno::support {

namespace {

bool is_blank(unsigned char c) { return c <= 32; }

template <unsigned char (*Fold)(unsigned char)>
char* fold_text(const char* src, char* dst) {
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    auto* d = reinterpret_cast<unsigned char*>(dst);
    // Byte by byte, so src == dst works.
    while ((*d = Fold(*s)) != 0) {
        ++s;
        ++d;
    }
    return reinterpret_cast<char*>(d);
}

}  // namespace

int text_compare_nocase(const char* first, const char* second) {
    const auto* a = reinterpret_cast<const unsigned char*>(first);
    const auto* b = reinterpret_cast<const unsigned char*>(second);
    for (;; ++a, ++b) {
        if (*a == 0) return *b == 0 ? 0 : -1;
        if (*b == 0) return 1;
        if (*a == *b) continue;
        unsigned char fa = char_fold_upper(*a);
        unsigned char fb = char_fold_upper(*b);
        if (fa != fb) return fa < fb ? -1 : 1;
    }
}

char* text_fold_upper(const char* src, char* dst) { return fold_text<char_fold_upper>(src, dst); }

char* text_fold_lower(const char* src, char* dst) { return fold_text<char_fold_lower>(src, dst); }

bool is_letter_or_digit(unsigned char c) {
    return (char_base_class(c) & (CC_UPPER | CC_LOWER | CC_DIGIT)) != 0;
}

bool is_ascii_letter(unsigned char c) {
    constexpr std::uint16_t both = CC_SEVEN_BIT | CC_LETTER;
    return (char_base_class(c) & both) == both;
}

char* text_trim(char* text) {
    auto* t = reinterpret_cast<unsigned char*>(text);
    std::size_t end = std::strlen(text);
    while (end > 0 && is_blank(t[end - 1])) t[--end] = 0;
    std::size_t start = 0;
    while (start < end && is_blank(t[start])) ++start;
    if (start > 0) std::memmove(t, t + start, end - start + 1);
    return text;
}

std::uint16_t multi_text_length(const char* list) {
    std::uint32_t total = 0;
    const char* p = list;
    while (*p != 0) {
        std::size_t n = std::strlen(p) + 1;
        total += static_cast<std::uint32_t>(n);
        p += n;
    }
    return static_cast<std::uint16_t>(total + 1);  // the final empty text
}

}  // namespace verno::support
