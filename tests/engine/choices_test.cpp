// The profile choices for code that is already well formatted. Each case
// runs with its choice on and with it off (today's output), whole and in
// small blocks; spaces only.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "engine/c_format_harness.h"
#include "engine/java_format_harness.h"

namespace verno::engine {
namespace {

using testing::Case;
using testing::lines;

// The language picks the formatter entry point and the profile slot, and the two don't map one to
// one: c and csharp use the same slot, while java has its own. The C++ cases run as c.
enum class Language { c, csharp, java };

// One row of a table: an input and the two outputs it must give, which expect_choice turns into
// three runs. Where on and off hold the same text, the row is a near miss, showing that the choice
// leaves such code alone.
struct ChoiceCase {
    // Handed to all three runs unchanged, so a failure has to be told apart by its input and
    // expected text, not by this name.
    const char* name;
    Language language;
    // A pointer to member, so that one helper can switch on whichever field the row names without
    // a branch per choice. It must name a uint8_t field of IndentProfile.
    std::uint8_t IndentProfile::*choice;
    std::string input;
    // Used twice: as the expected result for the input, and then as an input that must come out
    // unchanged. It therefore has to be a fixed point of the formatter with the choice on.
    std::string on;    // the output with the choice on
    std::string off;   // the output with every choice off
    // Kept last with a default so that rows may leave it out. The row without the align bit sets
    // it, passing COMMENT_INDENT alone; it applies to the on and the off run alike, so the two
    // still differ by the choice only.
    std::uint8_t indent_comment = DEFAULT_INDENT_COMMENT;  // IndentComment of both runs
};

// Returns a reference into the live profile state, not a copy: the setup functions write through
// it, and the formatter has to see those writes.
IndentProfile& profile_of(Language language)
{
    // C# falls into the C branch because it is formatted under PROFILE_C. A choice set for a C#
    // case is thus the same field that a C case sets, and would carry over to it if the profiles
    // were not reset between runs.
    return language == Language::java ? java_testing::java_profile() : profile_state.profiles[PROFILE_C];
}

// The setup of a case: its IndentComment, and one choice on in the
// language's profile.
Language setup_language;
// A setup function takes no arguments, so these variables carry the row's values to it. Until
// expect_choice fills them in, this is a null member pointer, and calling choice_on would then be
// undefined behaviour.
std::uint8_t IndentProfile::*setup_choice;
std::uint8_t setup_indent_comment;
// Writes IndentComment and nothing else; it does not clear the choice. The off run comes after an
// on run, so it depends on the profiles being back at their defaults before the setup is called.
void choice_off() { profile_of(setup_language).IndentComment = setup_indent_comment; }
// The on setup is the off setup plus one field. Building it that way keeps the runs comparable: a
// difference in output can come from the choice alone, even in a row that changes IndentComment.
void choice_on()
{
    choice_off();
    // Applies the stored member pointer to the profile of the current language. The other choices
    // are not touched, so each table tests its choice by itself; the combination of all of them is
    // tested at the end of the file.
    profile_of(setup_language).*setup_choice = 1;
}

// Passes a prepared case to the harness of its language. The language comes as an argument here,
// while the setup inside the case reads setup_language, so both must name the same language or the
// choice would land in a profile the run does not use.
void run_case(const Case& c, Language language)
{
    // There is no default branch, so a compiler that checks enum switches can point here when a
    // language is added. Without a branch for it, a case would run no check and pass silently.
    switch (language) {
    case Language::c: testing::expect_case(c); break;
    // C# has its own harness call although it shares the C profile: the slot alone does not tell
    // the formatter which language it reads.
    case Language::csharp: testing::expect_csharp_case(c); break;
    case Language::java: java_testing::expect_case(c); break;
    }
}

// Runs a row three times: input to on, input to off, and on to itself. The last run catches a rule
// that measures from its own result, such as an offset that grows by a few columns each time a
// file is formatted. The off text is not fed back in.
void expect_choice(const ChoiceCase& c)
{
    // The three variables must be set before the first run_case, since the setup functions read
    // them when the harness calls them and not when the Case is built.
    setup_language = c.language;
    setup_choice = c.choice;
    setup_indent_comment = c.indent_comment;
    run_case(Case{c.name, c.input, c.on, "", choice_on}, c.language);
    // Compares with the built-in behaviour, which guards against a choice's code leaking into the
    // output while that choice is off.
    run_case(Case{c.name, c.input, c.off, "", choice_off}, c.language);
    // The choice's output formats to itself.
    run_case(Case{c.name, c.on, c.on, "", choice_on}, c.language);
}

// ---- FlatNamespaces ---------------------------------------------------------------

const ChoiceCase namespace_cases[] = {
    {"namespace bodies, nested on one line, qualified, inline", Language::c, &IndentProfile::FlatNamespaces,
     lines({"namespace a {", "class X;", "namespace b { namespace c {", "int y;", "} }", "inline namespace v1 {",
         "int w;", "}", "namespace d::e {", "void f() {", "g();", "}", "}", "}"}),
     lines({"namespace a {", "class X;", "namespace b { namespace c {", "int y;", "} }", "inline namespace v1 {",
         "int w;", "}", "namespace d::e {", "void f() {", "   g();", "}", "}", "}"}),
     lines({"namespace a {", "   class X;", "   namespace b { namespace c {", "         int y;", "      } }",
         "   inline namespace v1 {", "      int w;", "   }", "   namespace d::e {", "      void f() {",
         "         g();", "      }", "   }", "}"})},
    {"a namespace alias, a struct and an extern declaration open no flat body", Language::c,
     &IndentProfile::FlatNamespaces,
     lines({"namespace fs = std::filesystem;", "struct S {", "int m;", "};", "extern \"C\" int q();",
         "extern int r;", "void h() {", "x();", "}"}),
     lines({"namespace fs = std::filesystem;", "struct S {", "   int m;", "};", "extern \"C\" int q();",
         "extern int r;", "void h() {", "   x();", "}"}),
     lines({"namespace fs = std::filesystem;", "struct S {", "   int m;", "};", "extern \"C\" int q();",
         "extern int r;", "void h() {", "   x();", "}"})},
    {"extern \"C\" block", Language::c, &IndentProfile::FlatNamespaces,
     lines({"extern \"C\" {", "int z;", "}", "int after;"}),
     lines({"extern \"C\" {", "int z;", "}", "int after;"}),
     lines({"extern \"C\" {", "   int z;", "}", "int after;"})},
    {"C# dotted namespace", Language::csharp, &IndentProfile::FlatNamespaces,
     lines({"namespace A.B {", "class C {", "void F() {", "}", "}", "}"}),
     lines({"namespace A.B {", "class C {", "   void F() {", "   }", "}", "}"}),
     lines({"namespace A.B {", "   class C {", "      void F() {", "      }", "   }", "}"})},
};

// The rows check that a flat body adds no step while the blocks inside it still do. In the first
// row, g() sits in namespace a, namespace d::e and f: three steps of 3 give column 9 with the
// choice off, and only the step of f remains, column 3, with it on. The row with the alias, the
// struct and the extern declarations expects the same text both ways, so the word namespace or
// extern without a body must not start a flat one.
TEST(ProfileChoices, FlatNamespaces)
{
    for (const ChoiceCase& c : namespace_cases) expect_choice(c);
}

// ---- DeclarationHeaders -----------------------------------------------------------

const ChoiceCase header_cases[] = {
    {"template header over two lines, and one with its declaration", Language::c,
     &IndentProfile::DeclarationHeaders,
     lines({"template <typename T,", "          int N>", "class Q;", "template <class T> void g(T t);", "int k;"}),
     lines({"template <typename T,", "   int N>", "class Q;", "template <class T> void g(T t);", "int k;"}),
     lines({"template <typename T,", "   int N>", "   class Q;", "template <class T> void g(T t);", "int k;"})},
    {"return type alone before the function's name; near misses continue", Language::c,
     &IndentProfile::DeclarationHeaders,
     lines({"static int", "f(void)", "{", "return", "foo(1);", "}", "unsigned long", "x = 3;", "struct s *",
         "g(int a)", "{", "a[i] = 3;", "if (x < y)", "z();", "}"}),
     lines({"static int", "f(void)", "{", "   return", "      foo(1);", "}", "unsigned long", "   x = 3;",
         "struct s *", "g(int a)", "{", "   a[i] = 3;", "   if (x < y)", "      z();", "}"}),
     lines({"static int", "   f(void)", "{", "   return", "      foo(1);", "}", "unsigned long", "   x = 3;",
         "struct s *", "   g(int a)", "{", "   a[i] = 3;", "   if (x < y)", "      z();", "}"})},
    {"C# attribute lines; an attribute before its declaration on one line; an indexer", Language::csharp,
     &IndentProfile::DeclarationHeaders,
     lines({"class A {", "[Serializable]", "[Obsolete(\"x\"), Browsable(false)]", "public class B {", "}",
         "[DllImport(\"a\")] static extern void F();", "void G() {", "a[i] = 3;", "}", "}"}),
     lines({"class A {", "   [Serializable]", "   [Obsolete(\"x\"), Browsable(false)]", "   public class B {",
         "   }", "   [DllImport(\"a\")] static extern void F();", "   void G() {", "      a[i] = 3;", "   }",
         "}"}),
     lines({"class A {", "   [Serializable]", "      [Obsolete(\"x\"), Browsable(false)]", "      public class B {",
         "   }", "   [DllImport(\"a\")] static extern void F();", "   void G() {", "      a[i] = 3;", "   }",
         "}"})},
    {"Java annotations, qualified and with arguments; @interface is no annotation", Language::java,
     &IndentProfile::DeclarationHeaders,
     lines({"class A {", "@Override", "public String toString() {", "return \"\";", "}", "@Deprecated int y;",
         "@interface Foo {", "int v();", "}", "@a.b.C(1) @D", "void g() {", "}", "}"}),
     lines({"class A {", "   @Override", "   public String toString() {", "      return \"\";", "   }",
         "   @Deprecated int y;", "   @interface Foo {", "      int v();", "   }", "   @a.b.C(1) @D",
         "   void g() {", "   }", "}"}),
     lines({"class A {", "   @Override", "      public String toString() {", "      return \"\";", "   }",
         "   @Deprecated int y;", "   @interface Foo {", "      int v();", "   }", "   @a.b.C(1) @D",
         "      void g() {", "   }", "}"})},
    {"Java annotation whose arguments span lines", Language::java, &IndentProfile::DeclarationHeaders,
     lines({"class A {", "@Target(a,", "b)", "void g() {", "}", "}"}),
     lines({"class A {", "   @Target(a,", "           b)", "   void g() {", "   }", "}"}),
     lines({"class A {", "   @Target(a,", "           b)", "      void g() {", "   }", "}"})},
};

// The choice lets a header line end as if it were complete, so the declaration below is not
// indented as its continuation: f(void) after static int goes from column 3 to column 0. The near
// misses must stay continuations, such as foo(1) after return, at 6, and x = 3 after unsigned
// long, at 3. Lines within a header are still placed: b) in the @Target row stays at column 11,
// just after the bracket, while void g() below it moves from 6 to 3.
TEST(ProfileChoices, DeclarationHeaders)
{
    for (const ChoiceCase& c : header_cases) expect_choice(c);
}

// ---- KeepContinuation -------------------------------------------------------------

const ChoiceCase continuation_cases[] = {
    {"continuation lines keep their offset; unindented ones are placed", Language::c,
     &IndentProfile::KeepContinuation,
     lines({"void f(void)", "{", "        x = call(a,", "                 b);", "        if (aaaa &&",
         "                bbbb)", "                y();", "        z = 1 +", "          2;", "        foo(1,",
         "2);", "}"}),
     lines({"void f(void)", "{", "   x = call(a,", "            b);", "   if (aaaa &&", "           bbbb)",
         "      y();", "   z = 1 +", "     2;", "   foo(1,", "       2);", "}"}),
     lines({"void f(void)", "{", "   x = call(a,", "            b);", "   if (aaaa &&", "       bbbb)", "      y();",
         "   z = 1 +", "      2;", "   foo(1,", "       2);", "}"})},
    {"tab-indented continuation lines keep their offset, each tab to its stop", Language::c,
     &IndentProfile::KeepContinuation,
     lines({"void f(void)", "{", "\tx = call(a,", "\t\t\t\tb,", "\t\t\t\t\t\t\t\t\tc,", "\t\t\t\t  d);", "}"}),
     lines({"void f(void)", "{", "   x = call(a,", "                           b,",
         "                                                                   c,",
         "                             d);", "}"}),
     lines({"void f(void)", "{", "   x = call(a,", "            b,", "            c,", "            d);", "}"})},
    {"outside brackets an offset of 0 is kept: the statement after a macro call without its semicolon",
     Language::c, &IndentProfile::KeepContinuation,
     lines({"void f(void)", "{", "        LIST_HEAD(list)", "        x = 1;", "}", "DEFINE_MUTEX(m)", "int y;"}),
     lines({"void f(void)", "{", "   LIST_HEAD(list)", "   x = 1;", "}", "DEFINE_MUTEX(m)", "int y;"}),
     lines({"void f(void)", "{", "   LIST_HEAD(list)", "      x = 1;", "}", "DEFINE_MUTEX(m)", "   int y;"})},
    {"a continuation inside a block inside brackets keeps its own statement's offset", Language::c,
     &IndentProfile::KeepContinuation,
     lines({"void f() {", "  run(a, [] {", "      x = 1 +", "            2;", "  },", "      b);", "}"}),
     lines({"void f() {", "   run(a, [] {", "                x = 1 +", "                      2;",
         "             },", "       b);", "}"}),
     lines({"void f() {", "   run(a, [] {", "                x = 1 +", "                   2;", "             },",
         "       b);", "}"})},
    {"Java chained call and operator lines", Language::java, &IndentProfile::KeepContinuation,
     lines({"class A {", "    void f() {", "        int y = aaaa", "                + bbb;", "        call(a,",
         "             b)", "            .next();", "    }", "}"}),
     lines({"class A {", "   void f() {", "      int y = aaaa", "              + bbb;", "      call(a,",
         "           b)", "          .next();", "   }", "}"}),
     lines({"class A {", "   void f() {", "      int y = aaaa", "         + bbb;", "      call(a,", "           b)",
         "         .next();", "   }", "}"})},
    {"a conditional's ? and : lines after a call's bracket keep their offset", Language::c,
     &IndentProfile::KeepContinuation,
     lines({"int g() {", "        return (a() && b())", "                   ? c()", "                   : d();", "}"}),
     lines({"int g() {", "   return (a() && b())", "              ? c()", "              : d();", "}"}),
     lines({"int g() {", "   return (a() && b())", "      ? c()", "      : d();", "}"})},
    {"initialiser list elements keep their offset; a lambda body and unindented elements are placed", Language::c,
     &IndentProfile::KeepContinuation,
     lines({"void f() {", "        static const char* const w[] = {\"a\", \"b\",",
         "                                        \"c\", \"d\"};", "        int m[2][2] = {", "            {1, 2},",
         "            {3, 4},", "        };", "        auto g = [] {", "              x();", "        };",
         "        int z[] = {1,", "        2};", "}"}),
     lines({"void f() {", "   static const char* const w[] = {\"a\", \"b\",", "                                   \"c\", \"d\"};",
         "   int m[2][2] = {", "       {1, 2},", "       {3, 4},", "   };", "   auto g = [] {", "      x();", "   };",
         "   int z[] = {1,", "      2};", "}"}),
     lines({"void f() {", "   static const char* const w[] = {\"a\", \"b\",", "      \"c\", \"d\"};",
         "   int m[2][2] = {", "      {1, 2},", "      {3, 4},", "   };", "   auto g = [] {", "      x();", "   };",
         "   int z[] = {1,", "      2};", "}"})},
    {"C# array initialisers after new T[] and new[] keep their offset", Language::csharp,
     &IndentProfile::KeepContinuation,
     lines({"void F() {", "    var a = new string[] {\"x\",", "                          \"y\"};",
         "    var b = new[] {1,", "                   2};", "}"}),
     lines({"void F() {", "   var a = new string[] {\"x\",", "                         \"y\"};", "   var b = new[] {1,",
         "                  2};", "}"}),
     lines({"void F() {", "   var a = new string[] {\"x\",", "      \"y\"};", "   var b = new[] {1,", "      2};", "}"})},
    {"a class body and an indexer's body are no lists: their lines are placed", Language::csharp,
     &IndentProfile::KeepContinuation,
     lines({"class C {", "      int x;", "public int this[int i] {", "        get { return i; }", "}", "}"}),
     lines({"class C {", "   int x;", "   public int this[int i] {", "      get { return i; }", "   }", "}"}),
     lines({"class C {", "   int x;", "   public int this[int i] {", "      get { return i; }", "   }", "}"})},
    {"a named element at the start of a kept line is placed with its line, not as a label", Language::csharp,
     &IndentProfile::KeepContinuation,
     lines({"void F() {", "        var t = (First: a,", "                 Third: b);", "}"}),
     lines({"void F() {", "   var t = (First: a,", "            Third: b);", "}"}),
     lines({"void F() {", "   var t = (First: a,", "         Third: b);", "}"})},
};

// What is kept is the distance from the statement's first line, not the column. In the first row x
// = call(a, moves from column 8 to 3, so b, written at 17, lands at 3 + 9 = 12, and the 2 after z
// = 1 +, written at 10, lands at 5 instead of 6. The 2 after foo(1, is written left of its
// statement, has no usable offset and goes to column 7, after the bracket. Tabs count as columns
// before the subtraction: four tabs reach 32, so 32 - 8 + 3 = 27.
TEST(ProfileChoices, KeepContinuation)
{
    for (const ChoiceCase& c : continuation_cases) expect_choice(c);
}

// ---- BlocksFromStatement ----------------------------------------------------------

const ChoiceCase block_cases[] = {
    {"C# lambda and C++ lambda passed to a call", Language::csharp, &IndentProfile::BlocksFromStatement,
     lines({"void f() {", "list.ForEach(e => {", "Use(e);", "});", "std::sort(a, b, [](int x, int y) {",
         "return x < y;", "});", "}"}),
     lines({"void f() {", "   list.ForEach(e => {", "      Use(e);", "   });", "   std::sort(a, b, [](int x, int y) {",
         "      return x < y;", "   });", "}"}),
     lines({"void f() {", "   list.ForEach(e => {", "                        Use(e);", "                     });",
         "   std::sort(a, b, [](int x, int y) {", "                                       return x < y;",
         "                                    });", "}"})},
    {"Java lambda and anonymous class", Language::java, &IndentProfile::BlocksFromStatement,
     lines({"class A {", "void f() {", "list.forEach(e -> {", "use(e);", "});", "run(new Runnable() {",
         "public void run() {", "}", "}, 3);", "}", "}"}),
     lines({"class A {", "   void f() {", "      list.forEach(e -> {", "         use(e);", "      });",
         "      run(new Runnable() {", "         public void run() {", "         }", "      }, 3);", "   }",
         "}"}),
     lines({"class A {", "   void f() {", "      list.forEach(e -> {", "                           use(e);",
         "                        });", "      run(new Runnable() {", "                            public void run() {",
         "                            }", "                         }, 3);", "   }", "}"})},
    {"a brace on a case label's line steps from the label; a brace on its own line stays", Language::c,
     &IndentProfile::BlocksFromStatement,
     lines({"void f() {", "switch (x) {", "case 1: {", "int x = 0;", "}", "case 2:", "{", "y();", "}",
         "default: { z(); }", "}", "}"}),
     lines({"void f() {", "   switch (x) {", "   case 1: {", "      int x = 0;", "   }", "   case 2:", "      {",
         "         y();", "      }", "   default: { z(); }", "   }", "}"}),
     lines({"void f() {", "   switch (x) {", "   case 1: {", "         int x = 0;", "      }", "   case 2:", "      {",
         "         y();", "      }", "   default: { z(); }", "   }", "}"})},
    {"Java: a brace on a case label's line steps from the label", Language::java, &IndentProfile::BlocksFromStatement,
     lines({"class A {", "void f() {", "switch (x) {", "case A: {", "g();", "}", "default: {", "h();", "}", "}", "}",
         "}"}),
     lines({"class A {", "   void f() {", "      switch (x) {", "      case A: {", "         g();", "      }",
         "      default: {", "         h();", "      }", "      }", "   }", "}"}),
     lines({"class A {", "   void f() {", "      switch (x) {", "      case A: {", "            g();", "         }",
         "      default: {", "            h();", "         }", "      }", "   }", "}"})},
};

// With the choice off, a block opened inside a call is measured from its brace. In list.ForEach(e
// => { the brace is at column 21, so the body goes to 24 and the closing line to 21; with it on
// they go to 6 and 3, counted from the statement. A case label works alike: the body of case 1: {
// moves from 9 to 6 and its closing brace from 6 to 3. The brace alone on its line under case 2:
// stays at 6 in both outputs.
TEST(ProfileChoices, BlocksFromStatement)
{
    for (const ChoiceCase& c : block_cases) expect_choice(c);
}

// ---- MacroBodies ------------------------------------------------------------------

const ChoiceCase macro_cases[] = {
    {"do-while body, expression body, object-like body, a body begun on the #define line", Language::c,
     &IndentProfile::MacroBodies,
     lines({"#define M(x) \\", "do { \\", "f(x); \\", "} while (0)", "#define MAX(a, b) \\", "((a) > (b) ? \\",
         "(a) : (b))", "#define X \\", "value", "#define F(a) g(a, \\", "b)", "int z;"}),
     lines({"#define M(x) \\", "   do {      \\", "      f(x);  \\", "   } while (0)", "#define MAX(a, b) \\",
         "   ((a) > (b) ?   \\", "    (a) : (b))", "#define X \\", "   value", "#define F(a) g(a, \\",
         "               b)", "int z;"}),
     lines({"#define M(x) \\", "           do { \\", "           f(x); \\", "        } while (0)",
         "#define MAX(a, b) \\", "           ((a) > (b) ? \\", "            (a) : (b))", "#define X \\",
         "        value", "#define F(a) g(a, \\", "               b)", "int z;"})},
    {"a body of words only, begun on the #define line, goes on as a continuation", Language::c,
     &IndentProfile::MacroBodies,
     lines({"#define VERSION major minor \\", "patch", "#define LIMIT(a) bound a \\", "extra", "int z;"}),
     lines({"#define VERSION major minor \\", "      patch", "#define LIMIT(a) bound a \\", "      extra", "int z;"}),
     lines({"#define VERSION major minor \\", "           patch", "#define LIMIT(a) bound a \\", "           extra",
         "int z;"})},
};

// With the choice on, a body that starts below the #define line begins one step in, so do { goes
// from column 11 to 3. The closing backslashes then line up with the first line's: in M they all
// stand at column 13, which takes six spaces after do { and two after f(x);. A body already begun
// on the #define line follows other rules: b) in F stays at 15, under the call's argument, and a
// body of words only continues at 6.
TEST(ProfileChoices, MacroBodies)
{
    for (const ChoiceCase& c : macro_cases) expect_choice(c);
}

// ---- KeepCommentShape -------------------------------------------------------------

const ChoiceCase comment_cases[] = {
    {"block comments keep their inner indentation", Language::c, &IndentProfile::KeepCommentShape,
     lines({"int x;", "    /*", "     *   indented example", "     *     more", "     */", "  int y; /* a",
         "            b */", "void f() {", "/* box", "+--+", "|  |", "+--+ */", "}"}),
     lines({"int x;", "/*", " *   indented example", " *     more", " */", "int y; /* a", "          b */",
         "void f() {", "   /* box", "   +--+", "   |  |", "   +--+ */", "}"}),
     lines({"int x;", "/*", "   *   indented example", "   *     more", "   */", "int y; /* a", "          b */",
         "void f() {", "   /* box", "      +--+", "      |  |", "      +--+ */", "}"})},
    {"Java doc comment moved left, never left of column 0", Language::java, &IndentProfile::KeepCommentShape,
     lines({"class A {", "        /**", "         * <pre>", "         *   code();", "         * </pre>", "         */",
         "        /* x", "y */", "}"}),
     lines({"class A {", "   /**", "    * <pre>", "    *   code();", "    * </pre>", "    */", "   /* x", "y */", "}"}),
     lines({"class A {", "   /**", "      * <pre>", "      *   code();", "      * </pre>", "      */", "   /* x",
         "      y */", "}"})},
    {"a comment glued to the one before it counts from where it was written; a directive's continued text stays",
     Language::c, &IndentProfile::KeepCommentShape,
     lines({"int x; /* p *//* q", "              r */", "#error \"a \\", "  b\""}),
     lines({"int x; /* p *//* q", "              r */", "#error \"a \\", "  b\""}),
     lines({"int x; /* p *//* q", "          r */", "#error \"a \\", "         b\""})},
};

TEST(ProfileChoices, KeepCommentShape)
{
    for (const ChoiceCase& c : comment_cases) expect_choice(c);
}

// ---- KeepTrailingGaps -------------------------------------------------------------

const ChoiceCase trailing_gap_cases[] = {
    {"a full-line comment above a hand-aligned group no longer sets the group's column", Language::c,
     &IndentProfile::KeepTrailingGaps,
     lines({"struct S {", "// header", "int a;      // one", "int bb;     // two", "};"}),
     lines({"struct S {", "   // header", "   int a;      // one", "   int bb;     // two", "};"}),
     lines({"struct S {", "   // header", "   int a; // one", "   int bb; // two", "};"})},
    {"with the align bit a comment-only line continues the trailing comment above only from its input column",
     Language::c, &IndentProfile::KeepTrailingGaps,
     lines({"void f() {", "x = 1;  // a", "        // b", "// c", "y();", "int z; /* d", "*/", "}"}),
     lines({"void f() {", "   x = 1;  // a", "           // b", "   // c", "   y();", "   int z; /* d", "             */",
         "}"}),
     lines({"void f() {", "   x = 1;  // a", "           // b", "           // c", "   y();", "   int z; /* d",
         "             */", "}"})},
    {"without the align bit every trailing comment of a run keeps its gap", Language::c,
     &IndentProfile::KeepTrailingGaps,
     lines({"int a;    // one", "int bb;   // two", "          // three", "int c;// touching", "#include  <x.h>"}),
     lines({"int a;    // one", "int bb;   // two", "// three", "int c;// touching", "#include  <x.h>"}),
     lines({"int a;    // one", "int bb; // two", "// three", "int c;// touching", "#include <x.h>"}),
     COMMENT_INDENT},
    {"Java: a trailing comment moves with its code; a tab in the gap reaches the next stop after the code",
     Language::java, &IndentProfile::KeepTrailingGaps,
     lines({"class A {", "// fields", "int a;   // one", "int b;\t// two", "}"}),
     lines({"class A {", "   // fields", "   int a;   // one", "   int b;       // two", "}"}),
     lines({"class A {", "   // fields", "   int a; // one", "   int b; // two", "}"})},
    // A directive line goes back to the comment state from before it: the
    // line after it continues the comment above the directive, not the
    // directive's own.
    {"after #if a comment-only line does not continue the directive's trailing comment from its input column",
     Language::c, &IndentProfile::KeepTrailingGaps,
     lines({"void f() {", "x = 1;  // a", "#if A // p", "      // c", "#endif", "}"}),
     lines({"void f() {", "   x = 1;  // a", "#if A // p", "   // c", "#endif", "}"}),
     lines({"void f() {", "   x = 1;  // a", "#if A      // p", "           // c", "#endif", "}"})},
    {"after #if a comment-only line continues the trailing comment above the directive from its input column",
     Language::c, &IndentProfile::KeepTrailingGaps,
     lines({"void f() {", "x = 1;  // a", "#if A // p", "        // d", "#else // q", "        // e", "#endif", "}"}),
     lines({"void f() {", "   x = 1;  // a", "#if A // p", "           // d", "#else // q", "           // e", "#endif", "}"}),
     lines({"void f() {", "   x = 1;  // a", "#if A      // p", "           // d", "#else      // q", "           // e", "#endif", "}"})},
};

// The gap between code and comment is kept as written, and a comment-only line joins the comment
// above only if both began at the same input column. In the second row // a and // b both start at
// 8, so // b follows to 11, while // c, from column 0, goes to the code's indentation at 3. A tab
// is measured again after the code has moved: in the Java row int b; now ends at column 9, so the
// tab reaches 16 and becomes seven spaces.
TEST(ProfileChoices, KeepTrailingGaps)
{
    for (const ChoiceCase& c : trailing_gap_cases) expect_choice(c);
}

// ---- Every choice on ---------------------------------------------------------------

void every_choice_on()
{
    // Two slots cover the three languages, since C# is formatted under PROFILE_C.
    for (int slot : {PROFILE_C, PROFILE_JAVA}) {
        IndentProfile& p = profile_state.profiles[slot];
        // The choices are listed by hand here and on the next line. A new choice must be added to
        // one of these chains, or the run over the fixtures will not exercise it.
        p.FlatNamespaces = p.DeclarationHeaders = p.KeepContinuation = 1;
        p.BlocksFromStatement = p.MacroBodies = p.KeepCommentShape = p.KeepTrailingGaps = 1;
    }
}

// Formats a text in the language its path's extension names, under either the built-in profile or
// one with every choice on. Only the extension of the path is used; nothing is read from disk. A
// chunk of 0 stands for the whole text at once.
testing::Formatted format_as(const std::filesystem::path& path, const std::string& text, bool choices,
                             std::size_t chunk = 0)
{
    // The profiles are global state. Resetting first makes the result independent of what an
    // earlier test or call left behind, and it has to come before the choices are set, or it would
    // wipe them out.
    reset_profiles();
    if (choices) every_choice_on();
    const std::string ext = path.extension().string();
    // Anything that is neither .java nor .cs is formatted as C, including a fixture with an
    // unfamiliar extension or none, so no file is skipped for its name.
    testing::Formatted r = ext == ".java" ? java_testing::format_java(text, chunk)
                           : ext == ".cs" ? testing::format_csharp(text, chunk)
                                          : testing::format_c(text, chunk);
    // Resets again so that the choices do not reach the next test. The result is stored in r first
    // because the formatting must be finished before the profile changes.
    reset_profiles();
    return r;
}

// The name of a fixture without its .input / .golden ending: the language.
std::filesystem::path source_name(const std::filesystem::path& path)
{
    // Looks at the last extension only: sample.java.input becomes sample.java, which format_as
    // then sees as Java. A path without either ending is returned as it is.
    const std::string ext = path.extension().string();
    return ext == ".input" || ext == ".golden" ? path.stem() : path;
}

// With every choice on, over every fixture: only whitespace changes, one
// line per line; no report the built-in profile does not give; formatting
// the output again changes nothing; blocks of 7 give the same as whole.
TEST(ProfileChoices, EveryChoiceOnKeepsTheInvariants)
{
    // The iterator reports through this error code instead of throwing, so a folder that can't be
    // opened ends the loop rather than aborting the test. The count of files below then tells an
    // empty walk from a good one.
    std::error_code ec;
    int files = 0;
    // The second iterator, end, is default constructed and marks the end of the walk. The loop
    // steps with increment(ec), since the plain ++ would throw on a directory error.
    for (std::filesystem::recursive_directory_iterator it(testing::fixtures(), ec), end; !ec && it != end;
         it.increment(ec)) {
        // The walk also yields directories, which have no text to read; it enters them by itself.
        if (!it->is_regular_file(ec)) continue;
        // Inputs and goldens both go through the checks below, so text that is already formatted
        // serves as a source too. The golden text is not used as an expected result here, because
        // it need not match the output with the choices on.
        const std::filesystem::path name = source_name(it->path());
        const std::string input = testing::read_file(it->path());
        // The reference for the checks that follow: the whole text formatted once with every
        // choice on.
        const auto on = format_as(name, input, true);
        testing::expect_only_whitespace_changed(input, on.output, it->path().string());
        // Compares the logs and not the outputs, which may well differ between the two profiles. A
        // choice may move a line but must not add or lose a report.
        EXPECT_EQ(on.log, format_as(name, input, false).log) << it->path();
        // The first output goes back in under the same choices. Offsets and gaps taken from the
        // input are the likely thing to drift here, since the second pass measures them from
        // columns the first pass wrote.
        EXPECT_EQ(format_as(name, on.output, true).output, on.output) << it->path() << " again";
        // A block of 7 characters is short enough to cut through words, comments and runs of
        // spaces, so state that the choices need, such as an input column, has to survive from one
        // block to the next.
        EXPECT_EQ(format_as(name, input, true, 7).output, on.output) << it->path() << " in blocks of 7";
        ++files;
    }
    // Without this, a missing or unreadable fixture folder would run no checks at all and the test
    // would still pass.
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace verno::engine
