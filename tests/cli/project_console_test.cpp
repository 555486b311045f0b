// The console tool with project settings, style presets and detection:
// which profile each file of a tree gets end to end, broken project files,
// EditorConfig under a project file, -style and its listing, and -detect on
// trees written in each preset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch_tree.h"
#include "run_tool.h"

namespace verno::cli {
namespace {

using batch::testing::BatchTree;
using testing::plain;
using testing::run_tool;
using testing::set_config_home;
using testing::ToolRun;

// Two levels deep, so that tabs and spaces show: 2 * block columns.
const std::string MESSY = "int f()\n{\nif (x)\n{\ny();\n}\n}\n";

std::string indented(const std::string& inner, const std::string& outer)
{
    return "int f()\n{\n" + outer + "if (x)\n" + outer + "{\n" + inner + "y();\n" + outer + "}\n}\n";
}

const std::string BUILT_IN = indented("      ", "   ");  // 3 and 6 columns: no whole tab of 8

std::string fixture(const std::string& name)
{
    const char* root = std::getenv("VERNO_FIXTURES");
    return batch::testing::read_whole_file(std::string(root ? root : "") + "/detect/" + name);
}

class ProjectConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (testing::tool_path().empty()) FAIL() << "the console tool is not built next to the tests (target verno_cli)";
        set_config_home(config.root().c_str());
    }
    void TearDown() override { set_config_home(nullptr); }

    ToolRun verno(const std::vector<std::string>& args, const std::string& cwd = "", const std::string& input = "")
    {
        std::vector<std::string> native;
        for (const std::string& a : args) native.push_back(BatchTree::native(a));
        ToolRun r = run_tool(native, cwd.empty() ? tree.root() : cwd, input);
        r.out = plain(r.out);
        r.err = plain(r.err);
        return r;
    }

    bool reads_editorconfig() { return verno({"-version"}).out.find("EditorConfig files: read") != std::string::npos; }

    BatchTree config;  // the settings home
    BatchTree tree;
};

// A table of project-file layouts, end to end through the batch: nested
// files, a broken one, one in an excluded directory, batch keys that stay
// the user's.
TEST_F(ProjectConsoleTest, EachFileOfATreeGetsItsProjectsProfile)
{
    tree.file(".verno.ini", "[General]\nUseTabs=0\nAck=2\nBackup=(0,zz)\n[IndentC]\nIndentBlock=2\n");
    tree.file("inner/.verno.ini", "[IndentC]\nIndentBlock=4\n");
    tree.file("bad/.verno.ini", "[IndentC]\nIndentBlock=4\nthis line is no setting\n");
    tree.file("gen/.verno.ini", "[IndentC\n");
    struct Case {
        std::string file;
        std::string expected;
    } cases[] = {
        {"a.c", indented("    ", "  ")},
        {"sub/b.c", indented("    ", "  ")},
        {"inner/c.c", indented("\t", "    ")},  // the nearest file alone: tabs are the user's again
        {"inner/deeper/d.c", indented("\t", "    ")},
        {"bad/e.c", MESSY},                     // below a broken file: never formatted
        {"bad/deeper/f.c", MESSY},
        {"gen/g.c", MESSY},                     // excluded: neither searched nor formatted
    };
    for (const Case& c : cases) tree.file(c.file, MESSY);

    const ToolRun r = verno({"-ack:0", "-x:*/gen/", "-s", "*.c"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const Case& c : cases) EXPECT_EQ(tree.read(c.file), c.expected) << c.file;
    const std::string broken = "\tproject settings " + tree.path("bad/.verno.ini") +
                               ":3: not a section, a key=value line or a comment; file not formatted\n";
    EXPECT_NE(r.out.find(tree.path("bad/e.c") + "\n" + broken + "\tfile not updated\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(tree.path("bad/deeper/f.c") + "\n" + broken), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("gen"), std::string::npos) << "the excluded directory's broken file is never read";
    EXPECT_TRUE(tree.exists("a.$c")) << "Backup stays the user's";
    EXPECT_FALSE(tree.exists("a.zz"));
    EXPECT_TRUE(tree.temp_files().empty());

    // -check and -filter see the same profiles.
    tree.file("a.c", MESSY);
    const ToolRun check = verno({"-check", "a.c"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(tree.read("a.c"), MESSY);
    const ToolRun diff = verno({"-diff", "a.c"});
    EXPECT_EQ(diff.status, 1);
    EXPECT_NE(diff.out.find("\n+  if (x)\n"), std::string::npos) << diff.out;
    EXPECT_EQ(tree.read("a.c"), MESSY);
    const ToolRun filter = verno({"-filter:" + tree.path("inner/new.c")}, "", MESSY);
    EXPECT_EQ(filter.status, 0) << filter.err;
    EXPECT_EQ(filter.out, indented("\t", "    "));
    const ToolRun refused = verno({"-filter:bad/new.c"}, "", MESSY);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, MESSY) << "a refused filter gives its input back";
}

// -style wins over VERNO.ini, a project file over both; -project:0 leaves
// project files out.
TEST_F(ProjectConsoleTest, StylePresetsAndTheirPrecedence)
{
    config.file("Marrowfieldtech/VERNO/VERNO.ini", "[IndentC]\nIndentBlock=5\n");
    tree.file("p/.verno.ini", "[IndentC]\nIndentBlock=2\n");
    tree.file("a.c", MESSY);
    tree.file("p/b.c", MESSY);
    tree.file("p/c.c", MESSY);

    ToolRun r = verno({"-ack:0", "-bak:0", "-style:KR4", "a.c", "p/b.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(tree.read("a.c"), indented("        ", "    "));
    EXPECT_EQ(tree.read("p/b.c"), indented("    ", "  ")) << "the project file's block step, the preset's spaces";

    r = verno({"-ack:0", "-bak:0", "-project:0", "p/c.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
#ifndef _WIN32
    EXPECT_EQ(tree.read("p/c.c"), indented("\t  ", "     ")) << "VERNO.ini's block step of 5";
#endif

    r = verno({"-style:nonesuch", "a.c"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "verno: no style preset \"nonesuch\"; verno -style lists them\n");

    r = verno({"-style"});
    EXPECT_EQ(r.status, 0);
    for (const char* name : {"linux:", "gnu:", "kr4:", "java:", "dotnet:", "cpp-flat:"})
        EXPECT_NE(r.out.find(std::string("\n") + name), std::string::npos) << name << "\n" << r.out;
    EXPECT_NE(r.out.find("linux: Linux kernel: tabs of 8, case on the switch's column, labels at column 0\n"
                         "[General]\nUseTabs=1\nTabStep=8\n\n[IndentC]\nIndentComment=3\n"),
              std::string::npos)
        << r.out;
}

// An EditorConfig beside a project file: the project file's keys win, the
// EditorConfig gives the rest. Without the library the EditorConfig is not read.
TEST_F(ProjectConsoleTest, EditorConfigBesideAProjectFile)
{
    tree.file(".editorconfig", "root = true\n[*.c]\nindent_style = space\nindent_size = 2\n[*.h]\nindent_size = 6\n");
    tree.file("p/.verno.ini", "[IndentC]\nIndentBlock=4\n");
    tree.file("a.c", MESSY);
    tree.file("a.h", MESSY);
    tree.file("p/b.c", MESSY);
    const bool library = reads_editorconfig();
    const ToolRun r = verno({"-ack:0", "-bak:0", "-s", "*.c;*.h"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    if (library) {
        EXPECT_EQ(tree.read("a.c"), indented("    ", "  "));
        EXPECT_EQ(tree.read("a.h"), indented("\t\t", "\t")) << "a section of its own; tab_width follows indent_size";
        EXPECT_EQ(tree.read("p/b.c"), indented("        ", "    ")) << "block from the project file, spaces from EditorConfig";
    } else {
        EXPECT_EQ(tree.read("a.c"), BUILT_IN);
        EXPECT_EQ(tree.read("p/b.c"), indented("\t", "    "));
    }
#ifndef _WIN32
    EXPECT_TRUE(library) << "the native build reads .editorconfig files (libeditorconfig-dev)";
#endif
}

// Detection on a tree written in each preset finds that preset (or one that
// formats the same), its profile leaves the tree as it is, and it writes nothing.
TEST_F(ProjectConsoleTest, DetectionFindsThePresetATreeIsWrittenIn)
{
    const std::string c_source = fixture("style.c");
    const std::string java_source = fixture("Style.java");
    ASSERT_FALSE(c_source.empty());
    const std::vector<std::string> names = {"default", "linux", "gnu", "kr4", "java", "dotnet", "cpp-flat"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ToolRun c = verno({"-project:0", "-style:" + name, "-filter:" + tree.path(name + "/style.c")}, "", c_source);
        ToolRun j = verno({"-project:0", "-style:" + name, "-filter:" + tree.path(name + "/Style.java")}, "", java_source);
        ASSERT_EQ(c.status, 0) << c.err;
        ASSERT_EQ(j.status, 0) << j.err;
        tree.file(name + "/style.c", c.out);
        tree.file(name + "/Style.java", j.out);

        const ToolRun d = verno({"-detect", "-s", "*.c;*.java"}, tree.path(name));
        ASSERT_EQ(d.status, 0) << d.out << d.err;
        EXPECT_NE(d.out.find("; C/C++/C#: 1 files, 54 non-blank lines measured; this profile still changes 0 of them (0.0 %)"),
                  std::string::npos)
            << d.out;
        EXPECT_NE(d.out.find("still changes 0 of them (0.0 %)\n;   closest preset:"), std::string::npos) << d.out;
        // cpp-flat differs from kr4 and java only in choices the C sample does
        // not show (it has no namespace), so an earlier preset that formats it
        // the same is named.
        if (name == "cpp-flat") {
            const bool equivalent = d.out.find(";   closest preset: kr4\n; Java") != std::string::npos ||
                                    d.out.find(";   closest preset: java\n; Java") != std::string::npos ||
                                    d.out.find(";   closest preset: cpp-flat\n; Java") != std::string::npos;
            EXPECT_TRUE(equivalent) << d.out;
        } else {
            EXPECT_NE(d.out.find(";   closest preset: " + name + "\n; Java"), std::string::npos) << d.out;
        }
        EXPECT_EQ(tree.names(name), (std::vector<std::string>{"Style.java", "style.c"})) << "detection writes nothing";
        EXPECT_EQ(tree.read(name + "/style.c"), c.out);

        // The printed text is a project file that leaves the tree as it is.
        tree.file(name + "/.verno.ini", d.out);
        const ToolRun check = verno({"-check", "-s", "*.c;*.java"}, tree.path(name));
        EXPECT_EQ(check.status, 0) << check.out << check.err << d.out;
        EXPECT_EQ(check.out, "");
    }
}

// Detection searches beyond the presets: a profile that is none of them.
TEST_F(ProjectConsoleTest, DetectionFindsAProfileThatIsNoPreset)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps the settings in the application-data folder";
#endif
    config.file("Marrowfieldtech/VERNO/VERNO.ini",
                "[General]\nUseTabs=0\n[IndentC]\nIndentBlock=2\nIndentSwitch=4\nIndentCase=-2\nIndentStatementCont=6\n");
    const ToolRun f = verno({"-filter:" + tree.path("t/style.c")}, "", fixture("style.c"));
    ASSERT_EQ(f.status, 0) << f.err;
    tree.file("t/style.c", f.out);
    config.file("Marrowfieldtech/VERNO/VERNO.ini", "");
    const ToolRun d = verno({"-detect", "t/*.c"});
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_NE(d.out.find("still changes 0 of them (0.0 %)"), std::string::npos) << d.out;
    for (const char* line : {"\nUseTabs=0\n", "\nIndentBlock=2\n", "\nIndentSwitch=4\n", "\nIndentCase=-2\n"})
        EXPECT_NE(d.out.find(line), std::string::npos) << line << d.out;
    // The continuation step, or the choice that keeps the author's continuation lines.
    const std::size_t c_section = d.out.find("[IndentC]");
    const std::string c_part = d.out.substr(c_section, d.out.find("[IndentJava]") - c_section);
    EXPECT_TRUE(c_part.find("\nIndentStatementCont=6\n") != std::string::npos ||
                c_part.find("\nKeepContinuation=1\n") != std::string::npos)
        << d.out;

    const ToolRun none = verno({"-detect", "*.txt"});
    EXPECT_EQ(none.status, 1);
}


// The well-formatted-code choices reach a file through a project file and
// through a preset as they do through VERNO.ini; in the Java section only the
// choices that apply to Java are read.
TEST_F(ProjectConsoleTest, ProjectFilesAndPresetsCarryTheChoices)
{
    const std::string nested = "namespace a {\nnamespace {\nint x;\n}\n}\n";
    const std::string flat = nested;
    const std::string stepped = "namespace a {\n   namespace {\n      int x;\n   }\n}\n";
    tree.file("flat/.verno.ini", "[IndentC]\nFlatNamespaces=1\n");
    tree.file("flat/n.cpp", nested);
    tree.file("java/.verno.ini", "[IndentJava]\nFlatNamespaces=1\n");
    tree.file("java/n.cpp", nested);
    const ToolRun r = verno({"-ack:0", "-bak:0", "-s", "*.cpp"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(tree.read("flat/n.cpp"), flat);
    EXPECT_EQ(tree.read("java/n.cpp"), stepped) << "a C-only choice in the Java section is no setting";

    const ToolRun p = verno({"-project:0", "-style:cpp-flat", "-filter:n.cpp"}, "", nested);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.out, "namespace a {\nnamespace {\nint x;\n}\n}\n");
}

}  // namespace
}  // namespace verno::cli
