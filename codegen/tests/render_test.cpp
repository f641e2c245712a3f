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

}  // namespace
}  // namespace zolva::emit
