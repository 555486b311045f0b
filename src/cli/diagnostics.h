#pragma once
// -diag:gcc: every error line of the log also as a compiler-style line,
//   path:line:column: error: text
// on standard error, which editors, quickfix lists and CI annotators read.
//
// The text is the log's, without its layout: the tabs that indent it under
// the file name go, and a report of two log lines becomes one line. The
// position is the one the error line points at (a structure report's first
// position, a broken project file's line, in that file); a position with a
// line only gets column 1, an error about the whole file line 1, column 1.
// A report outside any file (an invalid option, no files found) is written
// as "verno: error: text".
//
// Operations:
//   gcc_diagnostic     one report as its compiler-style line
//   DiagnosticSink     a message sink that writes those lines for every error
//                      text and hands everything on to the sink it wraps
#include "batch/messages.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace verno::cli {

// The compiler-style line of the error text `text` (as log_error formatted
// it) reported for the file labelled `label` at `line`, `column` (0: not
// named); no label: outside a file.
std::string gcc_diagnostic(std::string_view label, std::string_view text, std::int32_t line = 0,
                           std::int32_t column = 0);

class DiagnosticSink : public batch::MessageSink {
public:
    // Every call goes on to `inner`; with `keep_log` false the log texts do
    // not (the filter, whose standard error carries the diagnostics alone).
    DiagnosticSink(batch::MessageSink& inner, std::FILE* out, bool keep_log = true)
        : inner_(inner), out_(out), keep_log_(keep_log)
    {
    }

    void append_log(std::string_view text, batch::LogKind kind) override;
    void append_report(std::string_view text, const batch::LogPosition& where) override;
    void show_message(std::string_view text) override { inner_.show_message(text); }
    batch::Answer ask_question(batch::BoxKind kind, std::string_view text) override { return inner_.ask_question(kind, text); }

    // A file's path is written relative to `directory` (the current one).
    std::string directory;
    // The label of reports while no file is being formatted (the filter's
    // NAME); empty: such reports are outside a file.
    std::string fixed_label;

private:
    void write_diagnostic(std::string_view text, const batch::LogPosition& where);

    batch::MessageSink& inner_;
    std::FILE* out_;
    bool keep_log_;
};

}  // namespace verno::cli
