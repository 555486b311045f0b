#pragma once
// Folder selection for a project file: the platform's save dialog with the
// name .verno.ini given, opening at the folder chosen last (at first the
// current directory). Only the folder of the answer is used: a project file
// has no other name. (The folder browser of the shell cannot be told where
// to open on every system this runs on; the save dialog can, and it lets a
// path be typed.)
//
// State record: FolderDialogState (folder_dialog_state): the folder chosen last.
// Operations:
//   choose_folder   shows the dialog; true with the chosen folder
#include <windows.h>

#include <string>

namespace verno::ui {

inline constexpr const char* FOLDER_DIALOG_TITLE = "Save the Profile as Project File";
inline constexpr const char* FOLDER_DIALOG_FILTER = "VERNO project settings (.verno.ini)\0*.ini\0";

struct FolderDialogState {
    std::string last_folder;  // the folder chosen last; empty: the current directory
};

extern FolderDialogState folder_dialog_state;

// Shows the dialog owned by `owner`; true with the folder (no final
// separator) in *folder when the user chose one.
bool choose_folder(HWND owner, std::string* folder);

}  // namespace verno::ui
