#include "support/version.h"

namespace verno::support {

const char* version_text() { return program_version; }

}  // namespace verno::support
