/*
 * Turns an argument into an option word and tests it against one row's form, yielding the value;
 * match_option repeats the test row by row.
 */
#include "batch/options_table.h"

#include "batch/wildcard.h"
#include "support/charclass.h"
#include "support/text.h"

#include <cstring>

namespace verno::batch {

bool is_option_start(unsigned char c) { return c == '-' || (c == '/' && path_rules.separator != '/'); }

std::string option_word(const std::string& argument)
{
    // An empty argument would throw here; "-" alone gives an empty word.
    std::string word = argument.substr(1);
    for (char& c : word) {
        const auto u = static_cast<unsigned char>(c);
        // Text joined to the word is folded too: "-EBCDIC273X" gives "ebcdic273x".
        if (!support::is_letter_or_digit(u)) break;
        c = static_cast<char>(support::char_fold_lower(u));
    }
    return word;
}

bool option_fits(const char* row_word, OptionMatch match, const std::string& word, std::string& value)
{
    const std::size_t n = std::strlen(row_word);
    if (word.size() < n || word.compare(0, n, row_word) != 0) return false;
    switch (match) {
    case OptionMatch::word:
        if (word.size() != n) return false;
        value.clear();
        return true;
    case OptionMatch::value:
        if (word.size() == n || word[n] != ':') return false;
        value = word.substr(n + 1);
        return true;
    case OptionMatch::prefix:
        // An empty rest fits too, so a prefix row hides later rows whose words begin with it.
        value = word.substr(n);
        return true;
    }
    return false;
}

}  // namespace verno::batch
