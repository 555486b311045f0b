// Paths on arbitrary text: split_spec, wildcard_match and classify_file (after
// set_type_patterns with a filter from the input; the built-in patterns come
// back after each input). Checked besides no crash: the parts of a split that
// is not too long fit their buffers; the match result is one of the four; a
// text matches itself as a pattern when it holds no wildcard; "*" matches
// everything; a classification gives a type of the table or none.
#include "batch/filetypes.h"
#include "batch/wildcard.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace verno::batch;

std::string builtin_filters[TYPE_COUNT];  // "built-in(p;p;...)" of each type

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    build_type_tables();
    for (int t = 0; t < TYPE_COUNT; ++t) {
        std::string f = "built-in(";
        for (const std::string& p : type_patterns(t)) f += p + ";";
        builtin_filters[t] = f + ")";
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string text = in.ConsumeRandomLengthString(600);
    const std::string pattern = in.ConsumeRandomLengthString(300);
    const std::string filter = in.ConsumeRemainingBytesAsString();

    SpecParts parts;
    const int flags = split_spec(text.c_str(), parts);
    if (!(flags & SPEC_TOO_LONG)) {
        if (std::strlen(parts.directory) > SPEC_PART_MAX || std::strlen(parts.name) > SPEC_PART_MAX) std::abort();
    }

    const int r = wildcard_match(text.c_str(), pattern.c_str());
    if (r != WILD_MATCH && r != WILD_TEXT_LONGER && r != WILD_TEXT_SHORTER && r != WILD_MISMATCH) std::abort();
    if (wildcard_match(text.c_str(), "*") != WILD_MATCH) std::abort();
    if (text.find_first_of("*?") == std::string::npos && wildcard_match(text.c_str(), text.c_str()) != WILD_MATCH)
        std::abort();

    const FileClass before = classify_file(text.c_str());
    if (before.type < TYPE_NONE || before.type >= TYPE_COUNT) std::abort();
    const int type = filter.empty() ? 0 : static_cast<unsigned char>(filter[0]) % TYPE_COUNT;
    set_type_patterns(type, filter.c_str());
    const FileClass after = classify_file(text.c_str());
    if (after.type < TYPE_NONE || after.type >= TYPE_COUNT) std::abort();
    set_type_patterns(type, builtin_filters[type].c_str());
    return 0;
}
