#pragma once
// Level stack: the nesting state of both formatters.
//
// A level is one open construct: the file, a brace block and its inside, a
// bracket and its inside, the body of a keyword, a case label, a string or a
// comment. Each line's code column comes from the innermost level. The stack
// grows in steps of 8 and has no limit besides memory, so arbitrarily deep
// nesting never touches the C stack.
//
// Invariants:
//   1. The stack changes only through push_level, push_bracket_levels, pop_level,
//      pop_bracket_levels, cut_levels and the two whole replacements that the
//      pre-processor needs (restore_levels, reset_to_single_level); nothing
//      else writes `depth`.
//                                                         [levels.h, levels.cpp]
//   2. Entries below `file_level` are never removed: the C formatter keeps a
//      sentinel at 0 and its file level at 1; the Java formatter has its file
//      level at 0. pop_level at or below the file level does nothing.  [pop_level]
//   3. 0 <= depth < capacity, and levels[0..depth] are valid.           [push_level]
//   4. top == levels + depth whenever levels is not null: every step that
//      moves depth or the block moves top with it.    [levels.h, levels.cpp]
//
// State record: LevelStack (one per formatter state).
// Operations:
//   init_levels / release_levels   room for 8, given back at the end of a file
//   push_level, pop_level          the only way one level comes or goes (grow_levels: push_level's room)
//   push_bracket_levels            a bracket and its inside in one step
//   pop_bracket_levels             and off again, both known above the file level
//   top_level, parent_level        the current level and the one below it
//   find_level                     nearest level from the top with given flags
//   cut_levels                     pops down to a depth, never below the file level
//   copy_levels, restore_levels    whole-stack copies for #if branches
//   reset_to_single_level          the fresh stack of a directive line
// Flag predicates: is_comment_level, is_block_comment_level, is_string_level.

#include <cstdint>

namespace verno::engine {

// ---- Level flags (fixed values; several checks test them in combination) ----

inline constexpr std::uint32_t IN_STRING = 0x1;            // string level
inline constexpr std::uint32_t LINE_COMMENT = 0x2;         // line comment level
inline constexpr std::uint32_t BLOCK_COMMENT = 0x4;        // block comment level
inline constexpr std::uint32_t COMMENT_GOES_ON = 0x8;      // the comment continues on the next line
inline constexpr std::uint32_t STATEMENTS = 0x10;          // holds a list of statements
inline constexpr std::uint32_t BODY = 0x20;                // body of a keyword; ends with one statement
inline constexpr std::uint32_t BRACE = 0x40;               // from an opening brace to its closing brace
inline constexpr std::uint32_t EXPECT_CONDITION = 0x80;    // a keyword wants a parenthesised condition
inline constexpr std::uint32_t IN_CONDITION = 0x100;       // the condition bracket is open
inline constexpr std::uint32_t PAREN = 0x200;              // round bracket level
inline constexpr std::uint32_t BRACKET = 0x400;            // square bracket level
inline constexpr std::uint32_t IF = 0x800;                 // carries an if
inline constexpr std::uint32_t BRACE_INIT = 0x1000;         // a brace level of T{...} or return {...}: an expression, no block
inline constexpr std::uint32_t IF_DONE = 0x2000;           // the if's statement is complete
inline constexpr std::uint32_t ELSE = 0x4000;              // the if's else has been read
inline constexpr std::uint32_t DO = 0x8000;                // carries a do
inline constexpr std::uint32_t DO_BODY_DONE = 0x10000;     // the do's body is complete
inline constexpr std::uint32_t DO_WHILE = 0x20000;         // the while of a do-while
inline constexpr std::uint32_t WHILE = 0x40000;            // carries a while
inline constexpr std::uint32_t FOR = 0x80000;              // carries a for
inline constexpr std::uint32_t SWITCH = 0x100000;          // carries a switch
inline constexpr std::uint32_t CASE_LABEL = 0x200000;      // from case / default to its colon
inline constexpr std::uint32_t INDEX = 0x400000;           // a square bracket after a name: an index or array declarator
inline constexpr std::uint32_t AFTER_GOTO = 0x800000;      // goto read: case / default is its target
inline constexpr std::uint32_t INITIALIZER = 0x1000000;    // last significant character "=" or "]"
inline constexpr std::uint32_t TYPE_DECLARATION = 0x2000000;  // typedef, struct, union or enum read
inline constexpr std::uint32_t ASM = 0x4000000;            // __asm read
inline constexpr std::uint32_t ASM_LINE = 0x8000000;       // inside an assembler line or block
inline constexpr std::uint32_t INIT_LIST = 0x10000000;     // a brace level of an initialiser list (= {...}, T{...}) or inside one

// Groups that several operations test together.
inline constexpr std::uint32_t BRACKET_LEVELS = PAREN | BRACKET;
inline constexpr std::uint32_t NESTING_LEVELS = BRACE | PAREN | BRACKET;  // reported when left open
inline constexpr std::uint32_t KEYWORD_MARKS = IF | FOR | WHILE | DO_WHILE | SWITCH;  // of a condition bracket
inline constexpr std::uint32_t SETTLE_MASK = IF | IF_DONE | ELSE | DO | WHILE | FOR;
inline constexpr std::uint32_t BODY_END_MASK = IF | ELSE | DO | WHILE | FOR;

// ---- Records ------------------------------------------------------------------

struct Level {
    std::int32_t indent;       // column of lines of this level; -1: comment level not yet placed
    std::uint32_t flags;       // kind and state: the flags above
    std::int32_t open_line;    // input line where it was opened, from 1
    std::int32_t open_column;  // input column where it was opened, from 0
    // The first line of the statement now open on this level (KeepContinuation):
    // its input column, and how far it moved (output column - input column).
    std::int32_t statement_input_column;
    std::int32_t statement_shift;
    std::int32_t for_clause = 0;  // bracket of a C for header: its clause, 1 to 3; else 0
};

struct LevelStack {
    Level* levels;             // memory block of `capacity` levels; null between files
    std::int32_t depth;        // index of the top entry, the current level
    std::int32_t capacity;     // entries the block holds; doubles, from LEVEL_STACK_STEP
    std::int32_t file_level;   // index of the file level: nothing at or below it is popped
    Level* top;                // levels + depth, kept with depth (the steps read the top level most)
};

inline constexpr std::int32_t LEVEL_STACK_STEP = 8;

// ---- Operations -----------------------------------------------------------------

// Room for 8 levels, depth = file_level; entries 0..file_level zeroed.
void init_levels(LevelStack& s, std::int32_t file_level);

// Gives the block back; the next init_levels starts at 8 again.
void release_levels(LevelStack& s);

// Room for `more` levels above the current one (the slow path of push_level
// and push_bracket_levels).
void grow_levels(LevelStack& s, std::int32_t more = 1);

// A copy of the current level on top, opened at (line, column), in no for
// clause; the caller then sets its flags and indent. Returns the new current level.
// (Inline, as pop_level, find_level and cut_levels: every bracket takes them.)
inline Level& push_level(LevelStack& s, std::int32_t line, std::int32_t column)
{
    if (s.depth + 2 > s.capacity) grow_levels(s);
    Level& next = s.top[1];
    next = *s.top;
    next.open_line = line;
    next.open_column = column;
    next.for_clause = 0;
    ++s.depth;
    s.top = &next;
    return next;
}

// A bracket and its inside on top at once, both opened at (line, column) and
// keeping the current level's statement start (as two push_level calls and
// the fields set after them would leave them; the inside is in no for
// clause), each written as a whole record: one room check, one move of the
// top. The inside is the new current level; returns the bracket.
inline Level& push_bracket_levels(LevelStack& s, std::int32_t line, std::int32_t column,
                                  std::int32_t bracket_indent, std::uint32_t bracket_flags,
                                  std::int32_t for_clause, std::int32_t inside_indent,
                                  std::uint32_t inside_flags)
{
    if (s.depth + 3 > s.capacity) grow_levels(s, 2);
    Level* const first = s.top + 1;
    const std::int32_t input_column = first[-1].statement_input_column;
    const std::int32_t shift = first[-1].statement_shift;
    first[0] = Level{bracket_indent, bracket_flags, line, column, input_column, shift, for_clause};
    first[1] = Level{inside_indent, inside_flags, line, column, input_column, shift, 0};
    s.depth += 2;
    s.top = first + 1;
    return first[0];
}

// Discards the current level unless depth is at or below the file level.
inline void pop_level(LevelStack& s)
{
    if (s.depth > s.file_level) {
        --s.depth;
        --s.top;
    }
}

// Discards a bracket and its inside, the current level, at once; the caller
// knows both are above the file level (depth - 2 >= file_level).
inline void pop_bracket_levels(LevelStack& s)
{
    s.depth -= 2;
    s.top -= 2;
}

inline Level& top_level(LevelStack& s) { return *s.top; }
inline const Level& top_level(const LevelStack& s) { return *s.top; }

// The level below the current one (the current one itself at depth 0).
// (From the top, a fixed step back, rather than an index into the block.)
inline Level& parent_level(LevelStack& s) { return s.depth > 0 ? s.top[-1] : *s.top; }

// Depth of the nearest level from the top, down to `lowest` inclusive, that
// has any of `flags`; -1 when none.
inline std::int32_t find_level(const LevelStack& s, std::uint32_t flags, std::int32_t lowest)
{
    if (lowest < 0) lowest = 0;
    for (std::int32_t d = s.depth; d >= lowest; --d) {
        if (s.levels[d].flags & flags) return d;
    }
    return -1;
}

// Pops until depth is `depth` (or the file level stops it).
inline void cut_levels(LevelStack& s, std::int32_t depth)
{
    const std::int32_t floor = depth > s.file_level ? depth : s.file_level;
    if (s.depth > floor) {
        s.depth = floor;
        s.top = s.levels + floor;
    }
}

// Copies levels[0..depth] into `*copy` (a memory block grown as needed, its
// capacity in `*copy_capacity`).
void copy_levels(const LevelStack& s, Level** copy, std::int32_t* copy_capacity);

// Makes the stack exactly levels[0..depth] of a copy taken by copy_levels.
void restore_levels(LevelStack& s, const Level* copy, std::int32_t depth);

// Replaces everything above the entries below the file level by one level:
// the file level itself becomes `level`.
void reset_to_single_level(LevelStack& s, const Level& level);

// ---- Predicates -----------------------------------------------------------------

// A comment level has flags exactly LINE_COMMENT or BLOCK_COMMENT, plus
// COMMENT_GOES_ON between lines.
constexpr bool is_comment_level(std::uint32_t flags)
{
    const std::uint32_t f = flags & ~COMMENT_GOES_ON;
    return f == LINE_COMMENT || f == BLOCK_COMMENT;
}

constexpr bool is_block_comment_level(std::uint32_t flags) { return (flags & ~COMMENT_GOES_ON) == BLOCK_COMMENT; }

// A string level has flags exactly IN_STRING.
constexpr bool is_string_level(std::uint32_t flags) { return flags == IN_STRING; }

}  // namespace verno::engine
