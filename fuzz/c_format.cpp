// The C formatter on arbitrary bytes: see format_check.h for what is checked.
#include "engine/c_format.h"
#include "format_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::init_formatter_target();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::check_formatter(&verno::engine::format_c_file, verno::batch::TYPE_C, verno::engine::PROFILE_C, data, size);
    return 0;
}
