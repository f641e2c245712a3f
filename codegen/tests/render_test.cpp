/*
 * Checks how templates are filled from plain values or from callbacks that append text, and that a
 * template and fills that disagree end the process.
 */
#include "emit/render.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolva::emit {
namespace {

TEST(Render, FillsPlaceholdersOnceWithoutScanningValues) {
    EXPECT_EQ(render("\nexport type {{Name}} = {{Body}}\n", {{"Name", "A"}, {"Body", "'{{Name}}'"}}),
              "export type A = '{{Name}}'\n");
    EXPECT_EQ(render("{ a } {x} }}", {}), "{ a } {x} }}");
}

TEST(Render, SectionsWriteStraightIntoTheOutput) {
    const std::vector<std::string> members{"a", "b"};
    std::string out = "// head\n";
    // Rendering appends, so the head line survives, and the raw string's first line break is
    // dropped. In {{Members}}} the first two closing braces end the placeholder and the third is
    // literal text.
    render_into(out, R"(
interface T {
{{Members}}}
{{Absent}}end
)",
                {{"Members",
                  [&](std::string& text) {
                      for (const std::string& member : members)
                          render_into(text, "    {{M}}: X\n", {{"M", member}});
                  }},
                 {"Absent", [](std::string&) {}}});
    EXPECT_EQ(out, "// head\ninterface T {\n    a: X\n    b: X\n}\nend\n");
}

TEST(Render, KnowsLines) {
    const std::string_view kTemplate = R"(
interface T {
    {{Members}}
    {{Nothing}}
    total = {{Sum}}
}
{{Tail}}
)";
    // Later lines of a value take the indent of the template line, not the placeholder's column:
    // the 2 after "1 +" gets four spaces. Blank lines stay bare, and a line holding only an empty
    // value vanishes.
    EXPECT_EQ(render(kTemplate,
                     {{"Members", "a: X\n\nb: Y\n"}, {"Nothing", ""}, {"Sum", "1 +\n2"}, {"Tail", "end"}}),
              "interface T {\n    a: X\n\n    b: Y\n    total = 1 +\n    2\n}\nend\n");
}

// A template and its fills that disagree are a bug of the emitter: the renderer stops in every build.
TEST(RenderDeathTest, StopsOnATemplateThatDisagreesWithItsFills) {
    // EXPECT_DEATH matches a regular expression, hence the escaped braces.
    EXPECT_DEATH(render("{{Nmae}}", {{"Name", "x"}}), "template fault: unknown placeholder \\{\\{Nmae\\}\\}");
    EXPECT_DEATH(render("a {{Name", {{"Name", "x"}}),
                 "template fault: unterminated placeholder \\{\\{Name\\}\\}");
    EXPECT_DEATH(render("{{Name}}", {{"Name", "x"}, {"Extra", "y"}}),
                 "template fault: unused fill \\{\\{Extra\\}\\}");
}

}  // namespace
}  // namespace zolva::emit
