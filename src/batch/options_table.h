#pragma once
// Option tables: the words of a command line's options, how each one takes
// its value, and what it does.
//
// The batch's command line and the console front end each keep a table of
// the same row type, and one function finds the row an option word names, so
// that an option is a single row wherever it is read. Rows are tried in table
// order; the first whose word and form fit is taken.
//
// Operations:
//   is_option_start   the characters that begin an option on this platform
//   option_word       an option argument's word, its leading run folded
//   option_fits       whether a word has the form of one row, and its value
//   match_option      the row of a table that a word names
#include <cstddef>
#include <cstdint>
#include <string>

namespace verno::batch {

// How a row's word is matched against an option word.
enum class OptionMatch : std::uint8_t {
    word,    // the word alone: "ack"
    value,   // the word, ":" and a value (which may be empty): "ack:0"
    prefix,  // the word and whatever follows it, taken as the value: "ebcdic273"
};

template <class Context>
struct OptionRow {
    const char* word;     // lower case, without the ":" of a value
    OptionMatch match;
    // What the option does; false when its value is outside its grammar
    // (the option is then invalid).
    bool (*handle)(Context& context, const std::string& value);
};

// Options begin with "-"; where "/" is no path separator, also with "/".
bool is_option_start(unsigned char c);

// The option word: the text after the option character, its leading run of
// letters and digits folded to lower case (the value after a ":" keeps its
// case).
std::string option_word(const std::string& argument);

// True when `word` has the form of a row with `row_word` and `match`;
// `value` then holds the text after the word (and after its ":").
bool option_fits(const char* row_word, OptionMatch match, const std::string& word, std::string& value);

// The first row of `rows` that `word` fits, with its value in `value`; null
// when none does.
template <class Context, std::size_t N>
const OptionRow<Context>* match_option(const OptionRow<Context> (&rows)[N], const std::string& word,
                                       std::string& value)
{
    for (const OptionRow<Context>& row : rows)
        if (option_fits(row.word, row.match, word, value)) return &row;
    return nullptr;
}

}  // namespace verno::batch
