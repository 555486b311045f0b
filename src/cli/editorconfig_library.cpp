// EditorConfig through the EditorConfig core library: the library finds and
// reads the .editorconfig files above a source and matches its sections; we
// take only the three indentation properties.
#include "cli/editorconfig.h"

#include <editorconfig/editorconfig.h>

#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>

namespace verno::cli {

namespace {

// The library's handle for one lookup, released on every way out.
class Handle {
public:
    Handle() : h_(editorconfig_handle_init()) {}
    ~Handle() { editorconfig_handle_destroy(h_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    editorconfig_handle get() const { return h_; }

private:
    editorconfig_handle h_;
};

// The directories of a run known to hold no .editorconfig, nor any directory
// above them: their files need no lookup (the library would probe every
// directory up to the root for each file). Asked on the batch's thread only.
struct BareDirectories {
    std::set<std::string> bare;      // directories without one, themselves and above
    std::set<std::string> holding;   // directories with one, or below one
};
BareDirectories directories;

std::string parent_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Whether `directory` or one above it holds a .editorconfig (each
// directory looked at once per process).
bool editorconfig_above(const std::string& directory)
{
    if (directory.empty()) return true;  // not a full path: the library decides
    if (directories.bare.count(directory)) return false;
    if (directories.holding.count(directory)) return true;
    const std::string file = (directory == "/" ? std::string() : directory) + "/.editorconfig";
    struct stat st;
    const bool here = stat(file.c_str(), &st) == 0;
    const bool above = here || (directory != "/" && editorconfig_above(parent_of(directory)));
    (above ? directories.holding : directories.bare).insert(directory);
    return above;
}

bool lookup(const char* path, settings::EditorConfigValues* values)
{
    if (path[0] == '/' && !editorconfig_above(parent_of(path))) return true;  // no file, no values
    Handle handle;
    if (!handle.get()) return false;
    const int error = editorconfig_parse(path, handle.get());
    if (error > 0) {
        const char* file = editorconfig_handle_get_err_file(handle.get());
        values->problem = std::string(file ? file : ".editorconfig") + ":" + std::to_string(error) +
                          ": not a section, a property or a comment";
        return false;
    }
    if (error < 0) return false;  // not a full path, a newer format: nothing to take
    const int count = editorconfig_handle_get_name_value_count(handle.get());
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        editorconfig_handle_get_name_value(handle.get(), i, &name, &value);
        if (!name || !value) continue;
        if (std::strcmp(name, "indent_style") == 0) values->indent_style = value;
        else if (std::strcmp(name, "indent_size") == 0) values->indent_size = value;
        else if (std::strcmp(name, "tab_width") == 0) values->tab_width = value;
    }
    return true;
}

}  // namespace

settings::EditorConfigLookup editorconfig_lookup() { return &lookup; }

bool editorconfig_available() { return true; }

}  // namespace verno::cli
