// Folder selection for a project file, over GetSaveFileNameA.
#include "ui/folder_dialog.h"

#include <commdlg.h>

#include "settings/project_settings.h"

namespace verno::ui {

FolderDialogState folder_dialog_state;

bool choose_folder(HWND owner, std::string* folder)
{
    std::string start = folder_dialog_state.last_folder;
    if (start.empty()) {
        char current[MAX_PATH] = {};
        if (GetCurrentDirectoryA(sizeof current, current) > 0) start = current;
    }
    // The buffer works both ways: it proposes the file name to the dialog and receives the full
    // path chosen.
    char file[MAX_PATH] = {};
    lstrcpynA(file, settings::PROJECT_FILE_NAME, sizeof file);
    OPENFILENAMEA record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = owner;
    record.lpstrFilter = FOLDER_DIALOG_FILTER;
    record.lpstrFile = file;
    record.nMaxFile = sizeof file;
    record.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    record.lpstrTitle = FOLDER_DIALOG_TITLE;
    // OFN_NOCHANGEDIR restores the process's current directory after browsing, so relative paths
    // used elsewhere keep their meaning.
    record.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
    // Cancelling or an error leaves both *folder and the remembered folder as they were.
    if (!GetSaveFileNameA(&record)) return false;
    const std::string chosen = file;
    // In "C:\work\.verno.ini" the last separator is at 7, giving "C:\work"; in "C:\.verno.ini" it
    // is at 2, so 3 characters are kept.
    const std::size_t last = chosen.find_last_of("\\/");
    if (last == std::string::npos) return false;
    *folder = chosen.substr(0, last == 2 && chosen[1] == ':' ? 3 : last);  // "C:\" keeps its separator
    folder_dialog_state.last_folder = *folder;
    return true;
}

}  // namespace verno::ui
