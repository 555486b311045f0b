// Inputs for the growth cases, made by rule so that none needs storing:
//
//   make_growth big N out.c       about N bytes of ordinary C: one function, repeated
//   make_growth braces N out.c    N nested blocks, a statement in each, then closed
//   make_growth line N out.c      one line of about N bytes (a long initialiser)
//   make_growth ifs N out.c       N conditional blocks, one after the other
//   make_growth ifnest N out.c    N conditional blocks, nested
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const function_text =
    "/* A function of ordinary shape: comments, blocks, a switch, a loop. */\n"
    "static int step_%zu(struct state *s, const char *text, int n)\n"
    "{\n"
    "\tint i, total = 0;\n"
    "\n"
    "\tfor (i = 0; i < n; i++) {\n"
    "\t\tswitch (text[i]) {\n"
    "\t\tcase '{':\n"
    "\t\t\ts->depth++;\t/* one more level */\n"
    "\t\t\tbreak;\n"
    "\t\tcase '}':\n"
    "\t\t\tif (s->depth > 0)\n"
    "\t\t\t\ts->depth--;\n"
    "\t\t\telse\n"
    "\t\t\t\treturn -1;\n"
    "\t\t\tbreak;\n"
    "\t\tdefault:\n"
    "\t\t\ttotal += text[i] == '\\n' ? 1 : 0;\n"
    "\t\t}\n"
    "\t}\n"
    "#ifdef CONFIG_TRACE\n"
    "\tprintk(\"step %%d: %%d lines\\n\", n, total);\n"
    "#endif\n"
    "\treturn total;\n"
    "}\n"
    "\n";

bool put(std::FILE* f, const std::string& s) { return std::fwrite(s.data(), 1, s.size(), f) == s.size(); }

bool make_big(std::FILE* f, std::size_t n)
{
    char buf[2048];
    std::size_t written = 0;
    for (std::size_t i = 0; written < n; ++i) {
        const int len = std::snprintf(buf, sizeof buf, function_text, i);
        if (std::fwrite(buf, 1, static_cast<std::size_t>(len), f) != static_cast<std::size_t>(len)) return false;
        written += static_cast<std::size_t>(len);
    }
    return true;
}

bool make_braces(std::FILE* f, std::size_t n)
{
    const std::string open = "{ x++;\n";
    const std::string close = "}\n";
    for (std::size_t i = 0; i < n; ++i)
        if (!put(f, open)) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!put(f, close)) return false;
    return true;
}

bool make_line(std::FILE* f, std::size_t n)
{
    if (!put(f, "static const int table[] = {")) return false;
    const std::string item = " 12345, 0x7f, 'a',";
    for (std::size_t written = 0; written < n; written += item.size())
        if (!put(f, item)) return false;
    return put(f, " 0 };\n");
}

bool make_ifs(std::FILE* f, std::size_t n, bool nested)
{
    char buf[128];
    for (std::size_t i = 0; i < n; ++i) {
        const int len = nested ? std::snprintf(buf, sizeof buf, "#if LEVEL > %zu\nint a%zu;\n", i, i)
                               : std::snprintf(buf, sizeof buf, "#if LEVEL > %zu\nint a%zu;\n#else\nlong a%zu;\n#endif\n",
                                               i, i, i);
        if (std::fwrite(buf, 1, static_cast<std::size_t>(len), f) != static_cast<std::size_t>(len)) return false;
    }
    if (nested)
        for (std::size_t i = 0; i < n; ++i)
            if (!put(f, "#endif\n")) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_growth big|braces|line|ifs|ifnest N out\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::size_t n = std::strtoull(argv[2], nullptr, 10);
    std::FILE* f = std::fopen(argv[3], "wb");
    if (!f) return 1;
    bool ok;
    if (kind == "big") ok = make_big(f, n);
    else if (kind == "braces") ok = make_braces(f, n);
    else if (kind == "line") ok = make_line(f, n);
    else if (kind == "ifs") ok = make_ifs(f, n, false);
    else if (kind == "ifnest") ok = make_ifs(f, n, true);
    else ok = false;
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
