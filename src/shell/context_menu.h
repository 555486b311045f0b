#pragma once
// Explorer context menu: the command "Beautify with VERNO" below the class
// key of every extension that a file filter names.
//
// It only adds; an entry for an extension that a filter no longer names stays.
// Every key it creates is recorded in the install log, so the uninstall can
// remove exactly those keys. Extensions without a class of their own get no
// command: the system never registers an extension or a class. Without a
// registry the registration does nothing.
//
// State record: ContextMenuState (context_menu_state), one switch.
// Operations:
//   register_context_menu   register the command for the filter's extensions
//   menu_command_text       the command text for a program path

#include <string>

#include "shell/menu_keys.h"

namespace verno::shell {

struct ContextMenuState {
    // False in the console tool: the Explorer command names the desktop
    // program, so a console run must never write its own path there.
    bool enabled = true;
};

extern ContextMenuState context_menu_state;

// Registers the command for every extension of `filter` (description "("
// patterns separated by ";" ")"). Returns 1 if the filter holds a "(" with a
// later ")", else 0.
int register_context_menu(const char* filter);

// The command text: the program path in double quotes, a blank, and "%1" in
// double quotes. The quotes keep a path with blanks from running a program
// that sits at a shorter prefix of it.
std::string menu_command_text(const char* program_path);

}  // namespace verno::shell
