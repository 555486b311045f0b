// Install log and uninstall.
//
// Invariants:
//   1. The log names only keys this system created; keys that existed before
//      are never written to it, so the uninstall never deletes them.
//      (register_context_menu, append_created_key)
//   2. The uninstall deletes keys in the order of the log and deletes the log
//      even when a key could not be deleted: a failed deletion is not retried.
//      (run_uninstall)
//   3. A line is taken apart inside fixed room: a piece of at most 511
//      characters, a root name of at most 79. (run_uninstall, split_log_line)
//   4. Only keys of the two forms the registration writes are ever deleted:
//      the log is a plain file that others may be able to write, and the
//      uninstall may run with more rights than they have. (is_menu_key)
#include "shell/install_log.h"

#include <cstring>

#include "settings/location.h"
#include "shell/menu_keys.h"
#include "support/fs.h"
#include "support/text.h"

namespace verno::shell {

namespace {

using support::RegRoot;

// The log's base name, 12 characters, kept scrambled so that it does not
// stand in the binary as plain text. Each byte is the name's byte XOR the key.
constexpr unsigned char NAME_KEY = 0x5A;
constexpr unsigned char SCRAMBLED_BASE_NAME[12] = {
    'V' ^ NAME_KEY, 'E' ^ NAME_KEY, 'R' ^ NAME_KEY, 'N' ^ NAME_KEY, 'O' ^ NAME_KEY, 'I' ^ NAME_KEY,
    'n' ^ NAME_KEY, 's' ^ NAME_KEY, 't' ^ NAME_KEY, 'L' ^ NAME_KEY, 'o' ^ NAME_KEY, 'g' ^ NAME_KEY,
};

std::string log_base_name()
{
    std::string name;
    for (unsigned char c : SCRAMBLED_BASE_NAME) name += static_cast<char>(c ^ NAME_KEY);
    return name;
}

// Removes bytes 0 to 32 at the end, never beyond the start.
void trim_line_end(char* line)
{
    std::size_t n = std::strlen(line);
    while (n > 0 && static_cast<unsigned char>(line[n - 1]) <= 32) line[--n] = 0;
}

// "NewRegKey:" root "," path, with a root and a path of at least one
// character each; false for any other line.
bool split_log_line(const char* line, char root_name[LOG_ROOT_MAX + 1], const char** key_path)
{
    const std::size_t tag = std::strlen(LOG_TAG);
    if (std::strncmp(line, LOG_TAG, tag) != 0) return false;
    const char* root = line + tag;
    const char* comma = std::strchr(root, ',');
    if (comma == nullptr || comma == root || comma[1] == 0) return false;
    const std::size_t length = static_cast<std::size_t>(comma - root);
    if (length > static_cast<std::size_t>(LOG_ROOT_MAX)) return false;  // can name no root
    std::memcpy(root_name, root, length);
    root_name[length] = 0;
    *key_path = comma + 1;
    return true;
}

// True when the text starts with the prefix, case folded as the registry does.
bool starts_nocase(const char* text, const char* prefix, const char** rest)
{
    const std::size_t n = std::strlen(prefix);
    if (std::strlen(text) < n) return false;
    std::string head(text, n);
    if (support::text_compare_nocase(head.c_str(), prefix) != 0) return false;
    *rest = text + n;
    return true;
}

// "[Software\Classes\]<class>\shell\Beautify with VERNO[\command]": the
// classes prefix below the machine and user roots, none below the classes
// root; the class one non-empty key name.
bool is_menu_key(RegRoot root, const char* key_path)
{
    const char* rest = key_path;
    if (root != RegRoot::classes_root && !starts_nocase(key_path, CLASSES_PREFIX, &rest)) return false;
    const char* slash = std::strchr(rest, '\\');
    if (slash == nullptr || slash == rest) return false;
    const std::string verb = std::string("\\shell\\") + MENU_VERB;
    const char* tail = nullptr;
    if (!starts_nocase(slash, verb.c_str(), &tail)) return false;
    return *tail == 0 || support::text_compare_nocase(tail, "\\command") == 0;
}

void delete_logged_key(const char* line)
{
    char root_name[LOG_ROOT_MAX + 1];
    const char* key_path = nullptr;
    RegRoot root;
    if (!split_log_line(line, root_name, &key_path)) return;
    if (!support::reg_find_root(root_name, &root)) return;
    if (!is_menu_key(root, key_path)) return;
    if (support::reg_delete_tree(root, key_path) != 0) support::reg_delete_key(root, key_path);
}

}  // namespace

std::string install_log_path()
{
    const char* folder = settings::settings_location.log_folder;
    return std::string(folder != nullptr ? folder : "") + log_base_name() + ".log";
}

std::FILE* open_install_log() { return std::fopen(install_log_path().c_str(), "a"); }

void append_created_key(std::FILE* log, support::RegRoot root, const char* key_path)
{
    std::fprintf(log, "%s%s,%s\n", LOG_TAG, support::reg_root_name(root), key_path);
}

int run_uninstall()
{
    const std::string path = install_log_path();
    std::FILE* log = std::fopen(path.c_str(), "r");
    if (log == nullptr) return -1;
    char line[LOG_LINE_MAX + 1];
    while (std::fgets(line, sizeof line, log) != nullptr) {
        trim_line_end(line);
        delete_logged_key(line);
    }
    std::fclose(log);
    support::fs_delete(path.c_str());
    return 0;
}

}  // namespace verno::shell
