// Registry and shell folder services where there is no registry: every
// registry lookup fails, so callers take their fallbacks; the application-data
// folder is the XDG configuration folder.
#include "support/registry.h"

#include <cstdlib>
#include <cstring>

namespace verno::support {

int reg_open_key(RegRoot, const char*, RegAccess, RegKey* key)
{
    *key = 0;
    return 1;
}

int reg_query_value(RegKey, const char*, char* buffer, int size)
{
    if (size > 0) buffer[0] = 0;
    return 1;
}

int reg_create_key(RegRoot, const char*, RegKey* key)
{
    *key = 0;
    return 1;
}

int reg_set_default(RegKey, const char*) { return 1; }

void reg_close_key(RegKey) {}

int reg_delete_tree(RegRoot, const char*) { return 1; }

int reg_delete_key(RegRoot, const char*) { return 1; }

int shell_appdata_folder(char* buffer)
{
    buffer[0] = 0;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* tail = "";
    if (config == nullptr || config[0] != '/') {
        config = std::getenv("HOME");
        tail = "/.config";
        if (config == nullptr || config[0] != '/') return -1;
    }
    std::size_t length = std::strlen(config);
    while (length > 1 && config[length - 1] == '/') --length;  // no trailing separator
    const std::size_t tail_length = std::strlen(tail);
    if (length + tail_length >= static_cast<std::size_t>(REG_VALUE_SIZE)) return -1;
    std::memcpy(buffer, config, length);
    std::memcpy(buffer + length, tail, tail_length + 1);
    return 0;
}

}  // namespace verno::support
