#include "batch/wildcard.h"

namespace verno::batch {

// One root, "/" only: "C:" is an ordinary name and "//" an absolute path.
const PathRules path_rules = {'/', false, false, true};

}  // namespace verno::batch
