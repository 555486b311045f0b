#include "batch/wildcard.h"

#include "support/charclass.h"

#include <cassert>
#include <cstring>
#include <vector>

namespace verno::batch {

// ---- Split -----------------------------------------------------------------

namespace {

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Copies n bytes and the terminating zero when the buffer is wanted.
void put_part(char* buffer, const char* from, std::size_t n)
{
    if (!buffer) return;
    std::memcpy(buffer, from, n);
    buffer[n] = '\0';
}

}  // namespace

int split_spec(const char* text, char* drive, char* directory, char* name)
{
    if (drive) drive[0] = '\0';
    if (directory) directory[0] = '\0';
    if (name) name[0] = '\0';
    if (!text) return 0;

    const char sep = path_rules.separator;
    int flags = 0;
    const char* rest = text;

    // Drive: an ASCII letter and ":".
    if (path_rules.drives && is_drive_letter(text[0]) && text[1] == ':') {
        if (drive) {
            drive[0] = static_cast<char>(support::char_fold_upper(static_cast<unsigned char>(text[0])));
            drive[1] = ':';
            drive[2] = '\0';
        }
        flags |= SPEC_DRIVE;
        rest += 2;
    }

    // Network or absolute.
    if (rest[0] == sep && rest[1] == sep && path_rules.network_paths)
        flags |= SPEC_NETWORK | SPEC_ABSOLUTE;
    else if (rest[0] == sep)
        flags |= SPEC_ABSOLUTE;

    // Directory: every component followed by a separator.
    const char* last_sep = std::strrchr(rest, sep);
    const char* name_start = rest;
    if (last_sep) {
        const std::size_t n = static_cast<std::size_t>(last_sep - rest) + 1;
        if (n > SPEC_PART_MAX) return SPEC_TOO_LONG;
        put_part(directory, rest, n);
        flags |= SPEC_DIRECTORY;
        if (std::memchr(rest, '*', n)) flags |= SPEC_WILD_DIRECTORY;
        name_start = last_sep + 1;
    }

    // Name: the rest after the last separator.
    const std::size_t n = std::strlen(name_start);
    if (n > SPEC_PART_MAX) return SPEC_TOO_LONG;
    if (n > 0) {
        put_part(name, name_start, n);
        flags |= SPEC_NAME;
        if (std::memchr(name_start, '*', n)) flags |= SPEC_WILD_NAME;
    }
    return flags;
}

int split_spec(const char* text, SpecParts& parts)
{
    return split_spec(text, parts.drive, parts.directory, parts.name);
}

// ---- Match -----------------------------------------------------------------
//
// The matcher is the classic backtracking one: a "*" tries the rest of the
// pattern at each candidate position of the text and keeps scanning while the
// rest answers "text longer" or "mismatch"; a result of 0 or -1 ends the whole
// match. Each star is a frame on an explicit stack, so a pattern with many
// stars cannot overflow the C stack, and the positive answers of a call are
// remembered by (text, pattern) position, so that many stars against a long
// text stay polynomial.

namespace {

constexpr int PENDING = 99;  // a star frame was pushed; its answer comes later

// One star being tried against the text.
struct StarFrame {
    std::size_t entry_text;     // the call this frame answers: text position
    std::size_t entry_pattern;  // and pattern position (the memo key)
    std::size_t rest;           // pattern position after the star
    std::size_t next_text;      // next text position to try
    int last;                   // last positive answer of a tried continuation; 0 if none
    bool any_char;              // the rest begins with "*" or "?": every position is a candidate
};

class Matcher {
public:
    Matcher(const char* text, const char* pattern)
        : text_(text ? text : ""), pattern_(pattern ? pattern : ""),
          text_len_(std::strlen(text_)), pattern_len_(std::strlen(pattern_))
    {
        const std::size_t cells = (text_len_ + 1) * (pattern_len_ + 1);
        if (cells <= memo_cells_max) memo_.assign(cells, 0);
    }

    int run()
    {
        int r = enter(0, 0);
        for (;;) {
            if (r != PENDING) {
                if (stack_.empty()) return r;
                if (r <= 0) {
                    finish(r);
                    continue;
                }
                stack_.back().last = r;  // a positive answer: the star scans on
            }
            std::size_t t = 0, p = 0;
            const int done = next_candidate(stack_.back(), t, p);
            if (done != PENDING) {
                finish(done);
                r = done;
                continue;
            }
            r = enter(t, p);
        }
    }

private:
    static constexpr std::size_t memo_cells_max = std::size_t{1} << 22;

    unsigned char up(char c) const { return support::char_fold_upper(static_cast<unsigned char>(c)); }
    char pat(std::size_t p) const { return p <= pattern_len_ ? pattern_[p] : '\0'; }

    // The plain run and the star from (t0, p0): a result, or PENDING with a
    // star frame pushed.
    int enter(std::size_t t0, std::size_t p0)
    {
        if (!memo_.empty()) {
            const signed char known = memo_[t0 * (pattern_len_ + 1) + p0];
            if (known) return known - 3;
        }
        std::size_t t = t0, p = p0;
        // Plain characters and "?" up to the next star.
        while (pattern_[p] != '*') {
            if (pattern_[p] == '\0') return text_[t] == '\0' ? WILD_MATCH : WILD_TEXT_LONGER;
            if (text_[t] == '\0') return WILD_TEXT_SHORTER;
            if (pattern_[p] != '?' && up(pattern_[p]) != up(text_[t])) return WILD_MISMATCH;
            ++t;
            ++p;
        }
        // A star; "*.*" before the end or a separator is "*", so that it
        // also takes names without an extension.
        const char sep = path_rules.separator;
        if (pat(p + 1) == '.' && pat(p + 2) == '*' && (pat(p + 3) == '\0' || pat(p + 3) == sep)) p += 2;
        ++p;
        if (pattern_[p] == '\0') return WILD_MATCH;  // the star takes the rest, separators too
        stack_.push_back({t0, p0, p, t, 0, pattern_[p] == '*' || pattern_[p] == '?'});
        return PENDING;
    }

    // The star's scan: the next continuation of the star to try, as (t, p) with
    // PENDING, or the star's final answer.
    int next_candidate(StarFrame& f, std::size_t& t, std::size_t& p)
    {
        if (f.any_char) {
            // Before "*" or "?": every text position, the end included; at the
            // end the rest always answers 0 or -1, so the scan never passes it.
            if (f.next_text > text_len_) return f.last;
            t = f.next_text++;
            p = f.rest;
            return PENDING;
        }
        // Before a plain character: the positions where the next pattern character stands in the text.
        const char sep = path_rules.separator;
        const unsigned char c = up(pattern_[f.rest]);
        for (std::size_t i = f.next_text;; ++i) {
            if (text_[i] == '\0') {
                // "*." at the pattern's end: the "." may stand for no extension.
                if (c == '.' && pattern_[f.rest + 1] == '\0') return f.last;
                return WILD_TEXT_SHORTER;
            }
            if (up(text_[i]) == c) {
                f.next_text = i + 1;
                t = i + 1;
                p = f.rest + 1;
                return PENDING;
            }
            if (text_[i] == sep) {
                // A separator ends the star's reach, except that "*.\" lets the
                // "." stand for nothing before the separator.
                if (c == '.' && pattern_[f.rest + 1] == sep) {
                    f.next_text = i + 1;
                    t = i + 1;
                    p = f.rest + 2;
                    return PENDING;
                }
                return WILD_MISMATCH;
            }
        }
    }

    // Pops the top frame with its answer r, remembered for its entry.
    void finish(int r)
    {
        assert(!stack_.empty());
        const StarFrame& f = stack_.back();
        if (!memo_.empty()) memo_[f.entry_text * (pattern_len_ + 1) + f.entry_pattern] = static_cast<signed char>(r + 3);
        stack_.pop_back();
    }

    const char* text_;
    const char* pattern_;
    std::size_t text_len_;
    std::size_t pattern_len_;
    std::vector<StarFrame> stack_;   // the stars being tried, innermost last
    std::vector<signed char> memo_;  // answer + 3 of a finished star call; 0 unknown
};

}  // namespace

int wildcard_match(const char* text, const char* pattern)
{
    return Matcher(text, pattern).run();
}

}  // namespace verno::batch
