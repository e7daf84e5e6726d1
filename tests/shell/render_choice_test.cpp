/*
 * Tests choose_render_path, which takes RenderFacts (an environment lookup, the render nodes, and
 * a GL renderer probe called on demand). It returns whether the web view keeps its defaults or
 * goes non-composited, with a reason string. choose builds those facts from a Case.
 * usable_render_nodes lists the render nodes found in a folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "shell/render_choice.hpp"
#include "support/scratch.hpp"

using namespace bramm;

namespace {

struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> nodes;
    std::optional<std::string> renderer; // what a GL context on the node reports
    RenderPath path;
    const char* reason;
};

// The lambdas capture the case by reference. That is sound because the facts are used only inside
// this call.
RenderChoice choose(const Case& c, int* probes = nullptr) {
    RenderFacts facts;
    facts.env = [&](std::string_view name) -> std::optional<std::string> {
        auto it = c.env.find(std::string(name));
        if (it == c.env.end()) return std::nullopt;
        return it->second;
    };
    facts.render_nodes = c.nodes;
    // Each probe call is counted, so a test can prove the renderer is asked for only when needed.
    facts.gl_renderer = [&, probes] {
        if (probes) ++*probes;
        return c.renderer;
    };
    return choose_render_path(facts);
}

class RenderChoiceCases : public testing::TestWithParam<Case> {};

TEST_P(RenderChoiceCases, PicksThePathForTheMachine) {
    const Case& c = GetParam();
    RenderChoice choice = choose(c);
    EXPECT_EQ(choice.path, c.path);
    EXPECT_EQ(choice.reason, c.reason);
}

const std::vector<std::string> node = {"/dev/dri/renderD128"};

// A variable the user set wins even with an empty value, while unrelated variables are ignored. No
// node means non-composited. Software renderers llvmpipe and softpipe, or no context on the node,
// also mean non-composited. A hardware renderer keeps the defaults and is named in the reason.
INSTANTIATE_TEST_SUITE_P(
    Machines, RenderChoiceCases,
    testing::Values(
        Case{"NoRenderNode", {}, {}, "Mesa Intel(R) UHD Graphics 620", RenderPath::non_composited,
             "no usable GPU render node"},
        Case{"Llvmpipe", {}, node, "llvmpipe (LLVM 15.0.6, 256 bits)", RenderPath::non_composited,
             "software GL renderer llvmpipe (LLVM 15.0.6, 256 bits)"},
        Case{"Softpipe", {}, node, "softpipe", RenderPath::non_composited,
             "software GL renderer softpipe"},
        Case{"NoContextOnTheNode", {}, node, std::nullopt, RenderPath::non_composited,
             "no GL context on the render node"},
        Case{"HardwareGpu", {}, node, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)",
             RenderPath::webkit_defaults, "GL renderer AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"},
        // A variable the user set wins over what the machine has, whatever its value.
        Case{"UserKeepsDmabuf", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}}, {}, std::nullopt,
             RenderPath::webkit_defaults, "WEBKIT_DISABLE_DMABUF_RENDERER is set"},
        Case{"UserForcesCompositing", {{"WEBKIT_FORCE_COMPOSITING_MODE", "1"}}, node, "llvmpipe",
             RenderPath::webkit_defaults, "WEBKIT_FORCE_COMPOSITING_MODE is set"},
        Case{"UserPicksTheGlDriver", {{"LIBGL_ALWAYS_SOFTWARE", ""}}, {}, std::nullopt,
             RenderPath::webkit_defaults, "LIBGL_ALWAYS_SOFTWARE is set"},
        Case{"UnrelatedVariables", {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:1"}, {"DISPLAY", ":0"}},
             {}, std::nullopt, RenderPath::non_composited, "no usable GPU render node"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RenderChoice, AsksForTheRendererOnlyWhenThereIsANode) {
    int probes = 0;
    // No node, so no probe. In the next call GALLIUM_DRIVER decides before any probe. Only the
    // third call, with a node and no such variable, probes once.
    choose(Case{"", {}, {}, "llvmpipe", RenderPath::non_composited, ""}, &probes);
    choose(Case{"", {{"GALLIUM_DRIVER", "llvmpipe"}}, node, "llvmpipe", RenderPath::webkit_defaults, ""},
           &probes);
    EXPECT_EQ(probes, 0);
    choose(Case{"", {}, node, "llvmpipe", RenderPath::non_composited, ""}, &probes);
    EXPECT_EQ(probes, 1);
}

// Only entries named renderD* that this process may open are returned, sorted. card0 is skipped,
// and so is renderD130 with no permissions unless running as root. A missing folder gives an empty
// list.
TEST(RenderChoice, RenderNodesAreTheRenderEntriesThisProcessMayOpen) {
    test::TempDir temp;
    const auto& dir = temp.path();
    for (const char* name : {"card0", "renderD129", "renderD128", "renderD130"})
        std::ofstream(dir / name) << "";
    std::filesystem::permissions(dir / "renderD130", std::filesystem::perms::none);
    auto nodes = usable_render_nodes(dir.string());
    std::vector<std::string> expected = {(dir / "renderD128").string(), (dir / "renderD129").string()};
    if (geteuid() == 0) expected.push_back((dir / "renderD130").string()); // root opens anything
    EXPECT_EQ(nodes, expected);
    EXPECT_TRUE(usable_render_nodes((dir / "missing").string()).empty());
}

} // namespace
