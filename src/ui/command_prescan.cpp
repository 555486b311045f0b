/*
 * Walks a command line in place, handing each token's start to read_token, which returns the raw
 * end and the unquoted text. Comparing the text but erasing the raw range lets a quoted spelling
 * of the switch match too. Separators must be skipped before the call: a token starting on one
 * would end where it began and the loop would stall.
 */
#include "ui/command_prescan.h"

#include <string_view>

namespace verno::ui {

namespace {

// The cast keeps bytes above 127 from comparing as negative where char is signed.
bool is_separator(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool is_quote(char c) { return c == '"' || c == '`'; }

// Reads the token starting at `pos` (not a separator); returns its end and
// puts its text, quotes removed, in `text`.
std::size_t read_token(std::string_view line, std::size_t pos, std::string& text)
{
    text.clear();
    char quote = '\0';
    while (pos < line.size()) {
        const char c = line[pos];
        if (quote) {
            if (c == quote) {
                if (pos + 1 < line.size() && line[pos + 1] == quote) {
                    text += c;
                    pos += 2;
                    continue;
                }
                quote = '\0';
            } else {
                text += c;
            }
        } else if (is_separator(c)) {
            break;
        } else if (is_quote(c)) {
            quote = c;
        } else {
            text += c;
        }
        ++pos;
    }
    return pos;
}

}  // namespace

bool cut_uninstall_switch(std::string& command_line)
{
    bool found = false;
    std::string text;
    std::size_t pos = 0;
    while (pos < command_line.size()) {
        if (is_separator(command_line[pos])) {
            ++pos;
            continue;
        }
        const std::size_t end = read_token(command_line, pos, text);
        if (text == UNINSTALL_SWITCH) {
            // pos stays put, since the erase moves the following text down to it.
            command_line.erase(pos, end - pos);
            found = true;
        } else {
            pos = end;
        }
    }
    return found;
}

}  // namespace verno::ui
