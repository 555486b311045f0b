// EditorConfig through the EditorConfig core library: the library finds and
// reads the .editorconfig files above a source and matches its sections; we
// take only the three indentation properties.
#include "cli/editorconfig.h"

#include <editorconfig/editorconfig.h>

#include <cstring>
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

bool lookup(const char* path, settings::EditorConfigValues* values)
{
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
