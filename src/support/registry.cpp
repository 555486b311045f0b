// Root names of the registry, shared by both platforms: the install log names
// roots in this spelling whether or not a registry exists.
#include "support/registry.h"

#include <cstring>

namespace verno::support {

namespace {

struct RootName {
    RegRoot root;
    const char* name;
};

constexpr RootName root_names[] = {
    {RegRoot::classes_root, "HKEY_CLASSES_ROOT"},
    {RegRoot::local_machine, "HKEY_LOCAL_MACHINE"},
    {RegRoot::current_user, "HKEY_CURRENT_USER"},
};

}  // namespace

const char* reg_root_name(RegRoot root)
{
    for (const RootName& entry : root_names)
        if (entry.root == root) return entry.name;
    return "";
}

bool reg_find_root(const char* name, RegRoot* root)
{
    for (const RootName& entry : root_names) {
        if (std::strcmp(entry.name, name) == 0) {
            *root = entry.root;
            return true;
        }
    }
    return false;
}

}  // namespace verno::support
