#include "batch/filetypes.h"

#include "batch/wildcard.h"
#include "support/text.h"

#include <cassert>
#include <cstring>
#include <string_view>

namespace verno::batch {

FileTypeState file_type_state;

namespace {

// Code page 850 -> Windows-1252. The lower half is ASCII. Box-drawing and
// block characters that Windows-1252 lacks become 0xA6, "+", "-", "_", "=",
// 0xAF; dotless i becomes "i"; the florin sign moves to 0x83.
constexpr unsigned char oem_to_ansi_high[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 80
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x83,  // 90
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // A0
    0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xC1, 0xC2, 0xC0, 0xA9, 0xA6, 0xA6, 0x2B, 0x2B, 0xA2, 0xA5, 0x2B,  // B0
    0x2B, 0x2D, 0x2D, 0x2B, 0x2D, 0x2B, 0xE3, 0xC3, 0x2B, 0x2B, 0x2D, 0x2D, 0xA6, 0x2D, 0x2B, 0xA4,  // C0
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0x69, 0xCD, 0xCE, 0xCF, 0x2B, 0x2B, 0xA6, 0x5F, 0xA6, 0xCC, 0xAF,  // D0
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4,  // E0
    0xAD, 0xB1, 0x3D, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0xA6, 0xA0,  // F0
};

// EBCDIC code page 273 (German) -> ISO 8859-1, a permutation of the 256
// codes, except 0xBC (overline), which takes the macron 0xAF.
constexpr unsigned char ebcdic_to_ansi[256] = {
    0x00, 0x01, 0x02, 0x03, 0x9C, 0x09, 0x86, 0x7F, 0x97, 0x8D, 0x8E, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // 00
    0x10, 0x11, 0x12, 0x13, 0x9D, 0x85, 0x08, 0x87, 0x18, 0x19, 0x92, 0x8F, 0x1C, 0x1D, 0x1E, 0x1F,  // 10
    0x80, 0x81, 0x82, 0x83, 0x84, 0x0A, 0x17, 0x1B, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x05, 0x06, 0x07,  // 20
    0x90, 0x91, 0x16, 0x93, 0x94, 0x95, 0x96, 0x04, 0x98, 0x99, 0x9A, 0x9B, 0x14, 0x15, 0x9E, 0x1A,  // 30
    0x20, 0xA0, 0xE2, 0x7B, 0xE0, 0xE1, 0xE3, 0xE5, 0xE7, 0xF1, 0xC4, 0x2E, 0x3C, 0x28, 0x2B, 0x21,  // 40
    0x26, 0xE9, 0xEA, 0xEB, 0xE8, 0xED, 0xEE, 0xEF, 0xEC, 0x7E, 0xDC, 0x24, 0x2A, 0x29, 0x3B, 0x5E,  // 50
    0x2D, 0x2F, 0xC2, 0x5B, 0xC0, 0xC1, 0xC3, 0xC5, 0xC7, 0xD1, 0xF6, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,  // 60
    0xF8, 0xC9, 0xCA, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0x60, 0x3A, 0x23, 0xA7, 0x27, 0x3D, 0x22,  // 70
    0xD8, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0xAB, 0xBB, 0xF0, 0xFD, 0xFE, 0xB1,  // 80
    0xB0, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0xAA, 0xBA, 0xE6, 0xB8, 0xC6, 0xA4,  // 90
    0xB5, 0xDF, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xA1, 0xBF, 0xD0, 0xDD, 0xDE, 0xAE,  // A0
    0xA2, 0xA3, 0xA5, 0xB7, 0xA9, 0x40, 0xB6, 0xBC, 0xBD, 0xBE, 0xAC, 0x7C, 0xAF, 0xA8, 0xB4, 0xD7,  // B0
    0xE4, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xAD, 0xF4, 0xA6, 0xF2, 0xF3, 0xF5,  // C0
    0xFC, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xB9, 0xFB, 0x7D, 0xF9, 0xFA, 0xFF,  // D0
    0xD6, 0xF7, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xB2, 0xD4, 0x5C, 0xD2, 0xD3, 0xD5,  // E0
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xB3, 0xDB, 0x5D, 0xD9, 0xDA, 0x9F,  // F0
};

// Code page 850 -> Windows-1252, whole: the lower half is ASCII.
struct OemTable {
    unsigned char map[256];
    constexpr OemTable() : map{}
    {
        for (int c = 0; c < 128; ++c) map[c] = static_cast<unsigned char>(c);
        for (int c = 0; c < 128; ++c) map[128 + c] = oem_to_ansi_high[c];
    }
};
constexpr OemTable oem_to_ansi;

// Built-in description of a type.
struct TypeDefault {
    const char* name;
    int charset;
    const char* patterns[4];  // null-terminated
    const char* word_chars;   // extra word characters
};

constexpr TypeDefault type_defaults[TYPE_COUNT] = {
    {"C", CHARSET_ANSI, {"*.c", "*.cpp", "*.h", nullptr}, "_"},
    {"BASIC", CHARSET_ANSI, {"*.bas", nullptr}, "_"},
    {"JAVA", CHARSET_ANSI, {"*.java", nullptr}, "_$"},
};

bool valid_type(int type) { return type >= 0 && type < TYPE_COUNT; }

// The name list: type name, character set name, then the patterns.
void start_names(FileTypeRecord& record, int type)
{
    record.names.clear();
    record.names.emplace_back(type_defaults[type].name);
    record.names.emplace_back(charsets[record.charset].name);
}

}  // namespace

const CharsetRecord charsets[CHARSET_COUNT] = {
    {"ANSI", nullptr},
    {"OEM", oem_to_ansi.map},
    {"EBCDIC", ebcdic_to_ansi},
};

// ---- Building --------------------------------------------------------------

void build_type_tables()
{
    FileTypeState& s = file_type_state;
    if (s.built) return;
    for (int type = 0; type < TYPE_COUNT; ++type) {
        const TypeDefault& d = type_defaults[type];
        FileTypeRecord& record = s.types[type];
        record.charset = d.charset;
        start_names(record, type);
        for (const char* const* p = d.patterns; *p; ++p) record.names.emplace_back(*p);
        // A copy of the base table, the type's extra word characters, and the
        // seven-bit letters and digits as word characters.
        for (int c = 0; c < 256; ++c) record.classes[c] = base_class(static_cast<unsigned char>(c));
        for (const char* w = d.word_chars; *w; ++w) record.classes[static_cast<unsigned char>(*w)] |= CC_WORD;
        for (int c = 0; c < 256; ++c) {
            const std::uint16_t bits = record.classes[c];
            if ((bits & CC_SEVEN_BIT) && (bits & (CC_LETTER | CC_DIGIT))) record.classes[c] |= CC_WORD;
        }
    }
    s.built = true;
}

int set_type_patterns(int type, const char* filter)
{
    if (!valid_type(type) || !filter) return 0;
    const char* open = std::strchr(filter, '(');
    if (!open) return 0;
    const char* close = std::strchr(open + 1, ')');
    if (!close) return 0;

    FileTypeRecord& record = file_type_state.types[type];
    start_names(record, type);
    // Nothing is trimmed; an empty part ends the list.
    std::string_view inside(open + 1, static_cast<std::size_t>(close - open - 1));
    while (!inside.empty()) {
        const std::size_t semi = inside.find(';');
        const std::string_view part = inside.substr(0, semi);
        if (part.empty()) break;
        record.names.emplace_back(part);
        if (semi == std::string_view::npos) break;
        inside.remove_prefix(semi + 1);
    }
    return 1;
}

// ---- Classification --------------------------------------------------------

namespace {

// A path or pattern cut into drive, directory and name, as offsets into the
// text; no length limit applies here.
struct PathCut {
    const char* text;          // the whole text
    std::size_t drive_len;     // 2 with a drive, else 0
    std::size_t name_start;    // offset of the name (after the last separator)
    bool has_directory;        // a separator follows the drive
    const char* after_drive() const { return text + drive_len; }
    const char* name() const { return text + name_start; }
};

PathCut cut_path(const char* text)
{
    PathCut cut{text, 0, 0, false};
    const char c0 = text[0];
    if (path_rules.drives && ((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z')) && text[1] == ':')
        cut.drive_len = 2;
    const char* last = std::strrchr(text + cut.drive_len, path_rules.separator);
    cut.has_directory = last != nullptr;
    cut.name_start = last ? static_cast<std::size_t>(last - text) + 1 : cut.drive_len;
    return cut;
}

bool begins_network(const char* s)
{
    return path_rules.network_paths && s[0] == path_rules.separator && s[1] == path_rules.separator;
}

// A network path without its server and share: "\\srv\share\a\b" -> "\a\b".
const char* skip_server_share(const char* s)
{
    const char sep = path_rules.separator;
    const char* p = s + 2;
    for (int component = 0; component < 2; ++component) {
        const char* next = std::strchr(p, sep);
        if (!next) return p + std::strlen(p);
        p = component == 0 ? next + 1 : next;
    }
    return p;
}

// Whether `path` is matched by one pattern (its "!" already removed).
bool pattern_matches(const PathCut& path, const char* pattern)
{
    const PathCut pat = cut_path(pattern);
    // Drives: a pattern's drive must be the path's; both compare after it.
    if (pat.drive_len) {
        if (!path.drive_len) return false;
        if (fold_upper(static_cast<unsigned char>(pat.text[0])) != fold_upper(static_cast<unsigned char>(path.text[0])))
            return false;
    }
    const char* text = path.after_drive();
    const char* pattern_rest = pat.after_drive();

    if (!pat.has_directory)  // any directory: names compared
        return wildcard_match(path.name(), pat.name()) == WILD_MATCH;

    if (begins_network(pattern_rest)) {  // network: both whole
        if (!begins_network(text)) return false;
        return wildcard_match(text, pattern_rest) == WILD_MATCH;
    }

    if (pattern_rest[0] == path_rules.separator) {  // absolute, as written
        if (begins_network(text)) text = skip_server_share(text);
        return wildcard_match(text, pattern_rest) == WILD_MATCH;
    }

    // Relative: the directory may stand at any depth.
    std::string anywhere = "*";
    anywhere += path_rules.separator;
    anywhere += pattern_rest;
    return wildcard_match(text, anywhere.c_str()) == WILD_MATCH;
}

}  // namespace

FileClass classify_file(const char* path)
{
    if (!path) return {TYPE_NONE, CHARSET_NONE};
    const PathCut cut = cut_path(path);
    for (int type = 0; type < TYPE_COUNT; ++type) {
        const FileTypeRecord& record = file_type_state.types[type];
        for (std::size_t i = 2; i < record.names.size(); ++i) {
            const char* pattern = record.names[i].c_str();
            const bool exclusion = pattern[0] == '!';
            if (!pattern_matches(cut, exclusion ? pattern + 1 : pattern)) continue;
            if (exclusion) break;  // not of this type; the next type may take it
            return {type, record.charset};
        }
    }
    return {TYPE_NONE, CHARSET_NONE};
}

// ---- Names and selection ---------------------------------------------------

const char* file_type_name(int type)
{
    return valid_type(type) ? type_defaults[type].name : nullptr;
}

std::vector<std::string> type_patterns(int type)
{
    if (!valid_type(type)) return {};
    const auto& names = file_type_state.types[type].names;
    if (names.size() <= 2) return {};
    return {names.begin() + 2, names.end()};
}

bool select_file_type(int type)
{
    const bool out_of_range = !valid_type(type);
    file_type_state.current_type = out_of_range ? 0 : type;
    return out_of_range;
}

bool select_charset(int id)
{
    const bool out_of_range = id < 0 || id >= CHARSET_COUNT;
    file_type_state.current_charset = out_of_range ? 0 : id;
    return out_of_range;
}

int find_charset(const char* name)
{
    if (!name) return CHARSET_NONE;
    for (int id = 0; id < CHARSET_COUNT; ++id)
        if (support::text_compare_nocase(name, charsets[id].name) == 0) return id;
    return CHARSET_NONE;
}

// ---- Conversion and classes ------------------------------------------------

unsigned char to_ansi_char(unsigned char c)
{
    const int id = file_type_state.current_charset;
    if (id <= CHARSET_ANSI || id >= CHARSET_COUNT) return c;
    return charsets[id].to_ansi[c];
}

void to_ansi(char* text, std::size_t length)
{
    if (!text) return;
    const int id = file_type_state.current_charset;
    if (id <= CHARSET_ANSI || id >= CHARSET_COUNT) return;
    const unsigned char* table = charsets[id].to_ansi;
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
}

std::uint16_t char_class(unsigned char c)
{
    const unsigned char ansi = to_ansi_char(c);
    const int type = file_type_state.current_type;
    if (!valid_type(type) || !file_type_state.built) return base_class(ansi);
    return file_type_state.types[type].classes[ansi];
}

}  // namespace verno::batch
