// The Java formatter on arbitrary bytes, with the Java profile active as the
// pipeline makes it: see format_check.h for what is checked.
#include "engine/java_format.h"
#include "format_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::init_formatter_target();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::check_formatter(&verno::engine::format_java_file, verno::batch::TYPE_JAVA, verno::engine::PROFILE_JAVA, data, size);
    return 0;
}
