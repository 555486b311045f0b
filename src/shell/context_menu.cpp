// Explorer context menu: "Beautify with VERNO" for every extension of a filter.
//
// Invariants:
//   1. Only extensions that already have a class get a command; no extension
//      or class key is ever created here. (register_pattern)
//   2. Every key created here is logged, command key first, then its parent
//      verb key, under the root it was created in. (create_command_key)
//   3. A command key that holds the command text already (letter case aside)
//      is not written. (register_pattern)
#include "shell/context_menu.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "settings/location.h"
#include "support/registry.h"
#include "shell/install_log.h"
#include "support/text.h"

namespace verno::shell {

namespace {

using support::RegAccess;
using support::RegKey;
using support::RegRoot;

// The install log of one registration call, opened on its first line.
struct LogHandle {
    std::FILE* file = nullptr;
    bool tried = false;  // opening failed once: go on without it
};

// The extension of a pattern, with its dot; empty when the pattern is
// unusable (a wildcard or a backslash after the last dot, or no dot).
std::string pattern_extension(const char* pattern)
{
    for (std::size_t i = std::strlen(pattern); i > 0; --i) {
        const char c = pattern[i - 1];
        if (c == '*' || c == '?' || c == '\\') return {};
        if (c == '.') return std::string(pattern + i - 1);
    }
    return {};
}

// The class name of the extension and whether the extension
// was found under the current user only; false when it has none.
bool find_class(const std::string& extension, std::string* class_name, bool* under_user)
{
    const std::string key_path = std::string(CLASSES_PREFIX) + extension;
    RegKey key = 0;
    *under_user = false;
    if (support::reg_open_key(RegRoot::local_machine, key_path.c_str(), RegAccess::read, &key) != 0) {
        if (support::reg_open_key(RegRoot::current_user, key_path.c_str(), RegAccess::read, &key) != 0)
            return false;
        *under_user = true;
    }
    char value[support::REG_VALUE_SIZE];
    const bool read = support::reg_query_value(key, nullptr, value, sizeof value) == 0;
    support::reg_close_key(key);
    // An empty default names no class; a command below "Classes\" itself
    // would be a class of our own.
    if (!read || value[0] == 0) return false;
    *class_name = value;
    return true;
}

void log_created(LogHandle* log, RegRoot root, const std::string& command_key)
{
    if (log->file == nullptr && !log->tried) {
        log->tried = true;
        log->file = open_install_log();
    }
    if (log->file == nullptr) return;
    append_created_key(log->file, root, command_key.c_str());
    const std::string parent = command_key.substr(0, command_key.rfind('\\'));
    append_created_key(log->file, root, parent.c_str());
}

// Creates the command key under the extension's root (falling back
// from the machine to the user) and logs it.
bool create_command_key(const std::string& command_key, bool under_user, LogHandle* log, RegKey* key)
{
    RegRoot root = under_user ? RegRoot::current_user : RegRoot::local_machine;
    bool created = support::reg_create_key(root, command_key.c_str(), key) == 0;
    if (!created && !under_user) {
        root = RegRoot::current_user;
        created = support::reg_create_key(root, command_key.c_str(), key) == 0;
    }
    if (created) log_created(log, root, command_key);
    return created;
}

void register_pattern(char* pattern, const std::string& command, LogHandle* log)
{
    support::text_trim(pattern);
    const std::string extension = pattern_extension(pattern);
    if (extension.empty()) return;
    std::string class_name;
    bool under_user = false;
    if (!find_class(extension, &class_name, &under_user)) return;

    const std::string command_key =
        std::string(CLASSES_PREFIX) + class_name + "\\shell\\" + MENU_VERB + "\\command";
    RegKey key = 0;
    const bool opened =
        support::reg_open_key(RegRoot::local_machine, command_key.c_str(), RegAccess::all, &key) == 0 ||
        support::reg_open_key(RegRoot::current_user, command_key.c_str(), RegAccess::all, &key) == 0 ||
        create_command_key(command_key, under_user, log, &key);
    if (!opened) return;

    char value[support::REG_VALUE_SIZE];
    if (support::reg_query_value(key, nullptr, value, sizeof value) != 0 ||
        support::text_compare_nocase(value, command.c_str()) != 0)
        support::reg_set_default(key, command.c_str());
    support::reg_close_key(key);
}

}  // namespace

std::string menu_command_text(const char* program_path)
{
    return std::string("\"") + program_path + "\" \"%1\"";
}

ContextMenuState context_menu_state;

int register_context_menu(const char* filter)
{
    if (filter == nullptr) return 0;
    std::vector<char> copy(filter, filter + std::strlen(filter) + 1);
    char* open = std::strchr(copy.data(), '(');
    char* close = open != nullptr ? std::strchr(open + 1, ')') : nullptr;
    if (close == nullptr) return 0;
    *close = 0;

    // Without a program path there is no command to register.
    const char* program = settings::settings_location.program_path;
    if (!context_menu_state.enabled || program == nullptr || program[0] == 0) return 1;
    const std::string command = menu_command_text(program);

    LogHandle log;
    char* pattern = open + 1;
    for (;;) {
        char* end = std::strchr(pattern, ';');
        if (end != nullptr) *end = 0;
        register_pattern(pattern, command, &log);
        if (end == nullptr) break;
        pattern = end + 1;
    }
    if (log.file != nullptr) std::fclose(log.file);
    return 1;
}

}  // namespace verno::shell
