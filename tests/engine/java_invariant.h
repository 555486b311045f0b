#pragma once
// What must survive formatting: the same lines with the same visible
// characters, in their order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace verno::engine::java_testing {

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The lines of a text, split at CR LF, LF and lone CR, with their blanks
// (spaces, tabs) removed.
inline std::vector<std::string> visible_lines(const std::string& text)
{
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.emplace_back();
        } else if (c != ' ' && c != '\t') {
            out.back() += c;
        }
    }
    return out;
}

// Only blanks changed, and every line stayed a line of its own. Returns
// whether it held, for callers that count.
inline bool expect_only_whitespace_changed(const std::string& input, const std::string& output,
                                           const std::string& name)
{
    const auto in = visible_lines(input);
    const auto out = visible_lines(output);
    EXPECT_EQ(in.size(), out.size()) << name << ": line count";
    if (in.size() != out.size()) return false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(in[i], out[i]) << name << ": line " << i + 1;
        if (in[i] != out[i]) return false;
    }
    return true;
}

}  // namespace verno::engine::java_testing
