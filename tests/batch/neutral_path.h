#pragma once
// Test paths are written with "\" and turned into the platform's separator,
// so that one table of cases covers both builds.
#include "batch/wildcard.h"

#include <string>

namespace verno::batch::testing {

inline std::string native_path(std::string text)
{
    for (char& c : text)
        if (c == '\\') c = path_rules.separator;
    return text;
}

}  // namespace verno::batch::testing
