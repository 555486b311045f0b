#pragma once
// Batch options: how a batch backs up, asks and searches.
//
// One record serves every holder: the general settings keep the stored
// values in it, a batch starts from a whole copy of them (batch_options),
// and the command line changes Backup and Ack of that copy for one run.
// The defaults are the member initialisers below and nowhere else. The tab
// options belong to the indentation profiles (engine::profile_state), where
// the formatters read them.
//
// State record: BatchOptions (batch_options, the running batch's copy).
// Operations:
//   ask_level            the prompt mode's bits as the level they mean
//   same_batch_options   equal field by field, the extension as text
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace verno::batch {

// Prompt mode bits (Ack). The field keeps the stored byte as it is (3, 5 or
// -1 are values a settings file may hold); ask_level reads it.
inline constexpr int ACK_ALWAYS = 2;     // ask before every file is replaced
inline constexpr int ACK_ON_ERRORS = 1;  // ask only for a file with error lines
inline constexpr int ACK_NEVER = 0;

// When the pipeline asks before replacing a file.
enum class AskLevel : std::uint8_t { never, on_errors, always };

// The always bit wins over the on-errors bit; the other bits do not count.
constexpr AskLevel ask_level(int ack)
{
    if (ack & ACK_ALWAYS) return AskLevel::always;
    if (ack & ACK_ON_ERRORS) return AskLevel::on_errors;
    return AskLevel::never;
}

inline constexpr std::size_t BACKUP_EXTENSION_SIZE = 22;  // "." + at most 20, zero
inline constexpr std::size_t BACKUP_EXTENSION_ROOM = 19;  // characters a built extension may hold
inline constexpr const char* DEFAULT_BACKUP_EXTENSION = ".$\\1\\2\\3";

struct BatchOptions {
    std::uint8_t Backup = 1;                                      // keep the old file as a backup
    char BackupExtension[BACKUP_EXTENSION_SIZE] = ".$\\1\\2\\3";  // pattern with its leading "."; zero-terminated
    std::int8_t Ack = ACK_ALWAYS;                                 // prompt mode ACK_*
    std::uint8_t SearchDir = 0;                                   // search subdirectories
    std::int8_t SearchDirMax = 99;                                // levels when SearchDir is set
};

extern BatchOptions batch_options;

// The extension is compared up to its zero byte: what lies after it is no option.
inline bool same_batch_options(const BatchOptions& a, const BatchOptions& b)
{
    return a.Backup == b.Backup && std::strcmp(a.BackupExtension, b.BackupExtension) == 0 && a.Ack == b.Ack &&
           a.SearchDir == b.SearchDir && a.SearchDirMax == b.SearchDirMax;
}

}  // namespace verno::batch
