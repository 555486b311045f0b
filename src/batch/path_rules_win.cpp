/*
 * Defines path rules with a backslash separator, letting "/" begin options.
 */
#include "batch/wildcard.h"

namespace verno::batch {

const PathRules path_rules = {'\\', true, true, false};

}  // namespace verno::batch
