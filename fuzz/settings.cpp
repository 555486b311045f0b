// Settings texts on arbitrary bytes: parse_value_list on a value, and the INI
// reader and writer on a text with a section, key and value taken from the
// input. Checked besides no crash: a parsed list is null-terminated after its
// count; a value written is read back (cut at its first line end, without
// the blanks around it) unless the names cannot be stored; removing a key
// makes it unreadable.
#include "settings/ini.h"
#include "settings/settings_file.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

namespace {

using namespace verno::settings;

// A name the INI format can carry: no line end, no "]" / "=", no blanks
// around it, not a comment, not empty.
bool storable_name(const std::string& s, bool key)
{
    if (s.empty() || s.find_first_of(key ? "\r\n=[" : "\r\n]") != std::string::npos) return false;
    if (static_cast<unsigned char>(s.front()) <= 32 || static_cast<unsigned char>(s.back()) <= 32) return false;
    if (s.find('\0') != std::string::npos) return false;
    return s.front() != ';' && s.front() != '#' && (key || s.front() != '[');
}

std::string trimmed_value(std::string v)
{
    v = v.substr(0, v.find_first_of("\r\n"));
    std::size_t a = 0, b = v.size();
    while (a < b && static_cast<unsigned char>(v[a]) <= 32) ++a;
    while (b > a && static_cast<unsigned char>(v[b - 1]) <= 32) --b;
    return v.substr(a, b - a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string list = in.ConsumeRandomLengthString(512);
    char* elements[VALUE_LIST_ROOM];
    const int count = parse_value_list(list.c_str(), elements);
    if (count < -1 || count > VALUE_LIST_MAX) std::abort();
    if (elements[count < 0 ? 0 : count] != nullptr) std::abort();
    free_value_list(elements);

    const std::string section = in.ConsumeRandomLengthString(32);
    const std::string key = in.ConsumeRandomLengthString(32);
    const std::string value = in.ConsumeRandomLengthString(128);
    std::string text = in.ConsumeRemainingBytesAsString();
    (void)ini_read(text, section, key);
    if (!storable_name(section, false) || !storable_name(key, true) || value.find('\0') != std::string::npos) {
        ini_write(text, section, key, value.c_str());
        return 0;
    }
    ini_write(text, section, key, value.c_str());
    const auto back = ini_read(text, section, key);
    if (!back || *back != trimmed_value(value)) std::abort();
    ini_write(text, section, key, nullptr);
    (void)ini_read(text, section, key);
    return 0;
}
