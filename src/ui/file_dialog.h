#pragma once
// File selection dialog: the platform's open-file dialog with one filter per
// language, reopening where it was left (folder, filter, custom filter).
//
// State record: FileDialogState (one process-wide instance, file_dialog_state):
// the open-file record and its buffers live for the whole run.
// Operations:
//   select_files          shows the dialog; the number of files chosen
//   drop_filter_list      a changed file filter makes the next use rebuild it
#include <windows.h>
#include <commdlg.h>

#include <string>

namespace verno::ui {

inline constexpr DWORD OPEN_RECORD_SIZE = 88;          // with the fields of newer systems
inline constexpr DWORD OPEN_RECORD_SIZE_OLD = 76;      // what older systems know
inline constexpr std::size_t FILE_BUFFER_SIZE = 2000;  // grown when the platform asks
inline constexpr std::size_t CUSTOM_FILTER_SIZE = 200;
inline constexpr std::size_t INITIAL_DIRECTORY_SIZE = 256;
inline constexpr const char* FILE_DIALOG_TITLE = "Select File(s)";
inline constexpr DWORD FILE_DIALOG_FLAGS =
    OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK;

struct FileDialogState {
    bool used = false;               // the record was prepared once
    OPENFILENAMEA record{};          // kept for the run; lStructSize 88, or 76 once refused
    std::string filter_list;         // display and pattern pairs; empty: build on next use
    std::string custom_filter;       // the dialog's custom filter buffer
    bool custom_filter_held_back = false;  // the record gets the buffer from the hook (Wine only)
    std::string file_buffer;         // selection; emptied before every use
    std::string initial_directory;   // current directory at first use, then the last folder
};

extern FileDialogState file_dialog_state;

// Runs the dialog owned by `owner`. Returns the number of files chosen (0
// when cancelled) and, when not 0, the new file list text in `text`.
int select_files(HWND owner, std::string& text);

void drop_filter_list();

}  // namespace verno::ui
