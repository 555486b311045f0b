#pragma once
// Report sink: how a formatting run tells its structure faults.
//
// The engine knows nothing of logs or message texts: each fault it finds goes
// to the run's ReportSink as a Report (its kind, where it was found, where the
// construct opened, the word where one belongs), and formatting goes on. The
// batch adapts the sink to its message log; tests may collect the reports.
// Without a sink the run only counts them.
//
// Records: Report (one fault), ReportSink (where faults go).

#include <cstdint>

namespace verno::engine {

// What went wrong; each kind says which positions of a Report it fills.
enum class ReportKind : std::uint8_t {
    non_matching_bracket,      // a closer without an opener: line, column
    bracket_not_closed,        // a bracket or brace left open: open line, column; line, column
    else_without_if,           // #else / #endif with no open #if: line
    if_not_terminated,         // #if / #else open at the end: open line; line
    misplaced_keyword,         // a keyword where none may stand: word; line, column
    misplaced_bracket,         // a brace in a directive line: line, column
    string_not_terminated,     // a string or character literal left open: open line, column; line, column
    round_bracket_missing,     // a keyword's condition without its "(": line, column
    endregion_without_region,  // #endregion with no open #region: line
    region_not_terminated,     // #region open at the end: open line; line
};

// One fault. Lines count from 1; columns from 1 as a reader of the file counts
// them (0 where a kind has no column).
struct Report {
    ReportKind kind;
    std::int32_t line;         // where the fault was found
    std::int32_t column;
    std::int32_t open_line;    // where the construct opened; 0 when the kind has none
    std::int32_t open_column;
    const char* word;          // the misplaced keyword; null for the other kinds; valid during the call only
};

// Receives the reports of a run, in the order they are found.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void report(const Report& report) = 0;
};

}  // namespace verno::engine
