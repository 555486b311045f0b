#pragma once
// -diff: what the check run found, as unified diffs on standard output.
//
// A re-indented file keeps its lines one for one, so the old and the new
// text are paired line by line; only when the line counts differ is the
// differing middle one replaced block. Either way the hunks apply to the old
// text and give exactly the new one, line ends included: every line keeps
// its own end bytes (a CR LF line stays CR LF), and a last line without an
// end is marked "\ No newline at end of file".
//
// State record: DiffOutput (diff_output, one per process: the check run's
// observer has no context of its own).
// Operations:
//   unified_diff         the "--- a/ +++ b/ @@" text of two versions of a file
//   diff_label           a path as the diff names it: relative to a directory, "/" between names
//   start_diff_output    where the diffs go and what the labels are relative to
//   write_changed_text   the check run's observer (PipelineState::text_changed)
#include "batch/pipeline.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace verno::cli {

inline constexpr int DIFF_CONTEXT = 3;  // unchanged lines around every change

// The unified diff that turns `old_text` into `new_text`, both named `label`
// ("--- a/label", "+++ b/label"); empty when the texts are equal.
std::string unified_diff(std::string_view label, std::string_view old_text, std::string_view new_text,
                         int context = DIFF_CONTEXT);

// `path` (absolute) relative to `directory` (absolute), with ".." where it
// lies outside; names compared by `fold_case` (Windows) or exactly. With
// another root (another drive) the whole path. Separators become "/".
std::string diff_label(std::string_view path, std::string_view directory, char separator, bool fold_case);

struct DiffOutput {
    std::string directory;       // labels are relative to it (the current directory)
    std::FILE* out = nullptr;    // where the diffs go; null: nowhere
    std::uint32_t files = 0;     // diffs written
};

extern DiffOutput diff_output;

void start_diff_output(std::string directory, std::FILE* out);
void write_changed_text(const batch::ChangedText& change);

}  // namespace verno::cli
