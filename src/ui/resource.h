/* Resource ids of the Windows program: templates, menu, controls, commands.
 *
 * Read by the resource compiler as well as by C++, so plain #define only.
 * Control ids are unique across a dialog and the dialogs it opens, and the
 * commands arrive unchanged in WM_COMMAND: another instance of the program
 * sends 116 and 117, so those two never change. */
#ifndef VERNO_UI_RESOURCE_H
#define VERNO_UI_RESOURCE_H

/* Icon and version. */
#define IDI_VERNO 1

/* Main window menu and main dialog (templates "MAIN_WINDOW", "MAIN_WINDOW_RE"). */
#define IDC_EXIT 106            /* Exit button; also the main window's Exit command */
#define IDC_BEAUTIFY 301        /* default push button */
#define IDC_SELECT 302          /* "&Select..." and menu "&Select File(s)" */
#define IDC_FILE_LIST 303       /* file list box */
#define IDC_SEARCH_SUBDIRS 304  /* "Search Subdirectories" */
#define IDC_LEVELS 305          /* Levels number */
#define IDC_LEVELS_LABEL 306    /* "Levels" label, the width of the minimum gap */
#define IDC_LOG 210             /* message log; also the text field of every box */

/* Main window commands. */
#define IDM_CANCEL 2            /* IDCANCEL: the close box and the system menu */
#define IDM_HELP_CONTENTS 107
#define IDM_PROPERTIES 115
#define IDM_HANDOVER_COMMAND_LINE 116
#define IDM_HANDOVER_DIRECTORY 117
#define IDM_ABOUT 240

/* Box buttons: the result of a box is the button id - 201. */
#define IDC_BOX_YES 201         /* also "OK" */
#define IDC_BOX_NO 202
#define IDC_BOX_ALL 203
#define IDC_BOX_CANCEL 204
#define IDC_BOX_ICON 211

/* Properties window (template "OPTION_WINDOW"): the ids that other windows
 * must not reuse; its own controls are declared with the window. */
#define IDC_OPTION_HELP 107

#endif
