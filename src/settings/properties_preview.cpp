// The preview run, apart from the rest of the properties model: it is the one
// piece that needs the whole pipeline and both formatters.
#include "settings/properties_model.h"

#include "batch/pipeline.h"

namespace verno::settings {

std::string run_preview(const char* program_folder, int kind)
{
    const std::string path = sample_file_path(program_folder, kind);
    if (path.empty()) return {};
    auto& pipeline = batch::pipeline_state;
    const unsigned saved_mode = pipeline.output_mode;
    pipeline.output_mode = batch::OUTPUT_TO_CAPTURE;
    batch::beautify_file(path.c_str());
    pipeline.output_mode = saved_mode;

    std::string text;
    engine::FormatRun& run = batch::pipeline_run();
    if (run.writer.capture_text) text.assign(run.writer.capture_text, run.writer.capture_length);
    engine::release_capture(run);
    return text;
}

}  // namespace verno::settings
