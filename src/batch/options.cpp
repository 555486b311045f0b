#include "batch/options.h"

namespace verno::batch {

BatchOptions batch_options;  // read by the pipeline; the parse changes it for one run

}  // namespace verno::batch
