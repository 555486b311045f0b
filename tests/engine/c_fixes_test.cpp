// C formatter: constructs of valid C, C++ and C# that an older reading
// placed wrongly: C# loop-like statements, a conditional's colon after a
// bracket, bit-fields after a comma, verbatim strings nested in holes, the
// init-statement of a C++17 if or switch. Each
// case runs whole and in small blocks; spaces only.
#include <gtest/gtest.h>

#include "engine/c_format_harness.h"

namespace verno::engine {
namespace {

using testing::Case;
using testing::lines;

// Checks C# statements with a body, strings nested in interpolation holes, and colons and
// semicolons that end neither a label nor a statement. The C# rows run with the formatter's C#
// flag set and the others without it, so the same word can be tested under both readings. This
// setup sets bit 7 of IndentStatementCont, after which a continued line gets no extra columns.
// Rows use it where a body and a continuation would otherwise both stand three columns further in
// and look the same.
void no_bracket_alignment() { active_profile().IndentStatementCont = 0x83; }

// In the string rows the second input line begins inside the string, so it stays at column 0
// although the code around it stands at 3. The lines after it prove that the string's end was
// found: y); stands at 5, three for the block plus two for the text "x(".
const Case csharp_cases[] = {
    {"foreach, lock, using ( and fixed ( take a body",
     lines({"void F() {", "foreach (var o in c)", "Use(o);", "lock (x)", "Use(o);", "using (var r = R())", "Use(r);",
         "fixed (int* p = a)", "Use(p);", "done();", "}"}),
     lines({"void F() {", "   foreach (var o in c)", "      Use(o);", "   lock (x)", "      Use(o);",
         "   using (var r = R())", "      Use(r);", "   fixed (int* p = a)", "      Use(p);", "   done();", "}"}),
     ""},
    {"a braceless if inside a foreach body, also without continuation amount",
     lines({"void F() {", "foreach (var el in c)", "if (el.Name == k)", "return el;", "return null;", "}"}),
     lines({"void F() {", "   foreach (var el in c)", "      if (el.Name == k)", "         return el;",
         "   return null;", "}"}),
     "", no_bracket_alignment},
    {"using without a bracket, and a member named lock, stay words",
     lines({"using System;", "void F() {", "using var y = Z();", "list.lock = 1;", "g();", "}"}),
     lines({"using System;", "void F() {", "   using var y = Z();", "   list.lock = 1;", "   g();", "}"}), ""},
    {"a verbatim string nested in a hole spans lines",
     lines({"void F() {", "f($@\"a{g($@\"b", "c\")}\");", "x(", "y);", "}"}),
     lines({"void F() {", "   f($@\"a{g($@\"b", "c\")}\");", "   x(", "     y);", "}"}), ""},
    {"nested verbatim strings with holes and doubled quotes in them",
     lines({"void F() {", "s = @$\"{t(@\"x\"\"{\", $@\"{u}", "}}\")}\";", "z();", "}"}),
     lines({"void F() {", "   s = @$\"{t(@\"x\"\"{\", $@\"{u}", "}}\")}\";", "   z();", "}"}), ""},
};

// These rows need expect_csharp_case. With plain expect_case the formatter is not told that it
// reads C#, and using would take no body.
TEST(CFormatFixes, CsharpStatements)
{
    for (const Case& c : csharp_cases) testing::expect_csharp_case(c);
}

TEST(CFormatFixes, CsharpWordsAreWordsInOtherFiles)
{
    // In a C or C++ file using and foreach are names like any other.
    testing::expect_case({"using takes no body in C++",
        lines({"void F() {", "using (x)", "y();", "}"}),
        lines({"void F() {", "   using (x)", "      y();", "}"}), ""});
    // The case above cannot tell a body from a continuation, since both put y(); at 6. Without the
    // continuation amount a body would still stand at 6, so the expected 3 shows that using took
    // none.
    testing::expect_case({"using takes no body in C++, no continuation amount",
        lines({"void F() {", "using (x)", "y();", "}"}),
        lines({"void F() {", "   using (x)", "   y();", "}"}), "", no_bracket_alignment});
}

// Rows expect an empty report as well as the right columns. A label goes three columns left, so
// nohdr:1; read as a label would land at 0 instead of 3. In the row with q(), the line ": r());"
// stands at 9: three for the block and six for "x = f(", which puts it under p. In the
// init-statement row h(v); is three levels deep, which holds only if the semicolon after g(i) ends
// neither the if nor the for around it.
const Case statement_cases[] = {
    {"a conditional's colon after a bracket at the line end keeps the continuation",
     lines({"int g(void)", "{", "return dev == &x ? foo() :", "&per_cpu(a, b);", "return c ? FOO :", "BAR;",
         "next();", "}"}),
     lines({"int g(void)", "{", "   return dev == &x ? foo() :", "      &per_cpu(a, b);", "   return c ? FOO :",
         "      BAR;", "   next();", "}"}),
     ""},
    {"a conditional's ? and : lines after a line ending in a call's bracket keep the continuation",
     lines({"int g(void)", "{", "return (a() && b())", "? c()", ": d();", "x = f(p ? q()", ": r());", "next();",
         "}"}),
     lines({"int g(void)", "{", "   return (a() && b())", "      ? c()", "      : d();", "   x = f(p ? q()",
         "         : r());", "   next();", "}"}),
     ""},
    {"a conditional in a default argument: the initialiser colon after it still begins its line",
     lines({"X::X(int a = b ? 1 : f())", ": m(a)", "{", "}"}), lines({"X::X(int a = b ? 1 : f())", ": m(a)", "{", "}"}),
     ""},
    {"a constructor's initialiser colon and C# ?. and ?? are no conditional",
     lines({"Foo::Foo() :", "a(1)", "{", "}", "void f() {", "x = a?.b() ?? c();", "y();", "}"}),
     lines({"Foo::Foo() :", "a(1)", "{", "}", "void f() {", "   x = a?.b() ?? c();", "   y();", "}"}), ""},
    {"bit-fields after a comma are no labels; a label still is",
     lines({"struct s {", "unsigned a:1,", "nohdr:1;", "int b;", "};", "void h() {", "x = 1;", "again:", "y();",
         "}"}),
     lines({"struct s {", "   unsigned a:1,", "   nohdr:1;", "   int b;", "};", "void h() {", "   x = 1;", "again:",
         "   y();", "}"}),
     ""},
    {"the init-statement of an if or a switch ends no statement and leaves its bracket open",
     lines({"void f()", "{", "for (int i = 0; i < n; ++i)", "if (const auto v = g(i); v)", "h(v);",
         "switch (auto k = key(); k) {", "case 1:", "break;", "}", "done();", "}"}),
     lines({"void f()", "{", "   for (int i = 0; i < n; ++i)", "      if (const auto v = g(i); v)", "         h(v);",
         "   switch (auto k = key(); k) {", "   case 1:", "      break;", "   }", "   done();", "}"}),
     ""},
};

TEST(CFormatFixes, Statements)
{
    for (const Case& c : statement_cases) testing::expect_case(c);
}

}  // namespace
}  // namespace verno::engine
