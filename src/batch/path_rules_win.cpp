#include "batch/wildcard.h"

namespace verno::batch {

const PathRules path_rules = {'\\', true, true};

}  // namespace verno::batch
