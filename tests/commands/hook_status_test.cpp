#include <gtest/gtest.h>

#include "support/scratch.hpp"

using namespace bramm::test;

TEST(HookStatus, NoSettingsGivesEmptyList) {
    ScratchHome home;
    auto r = call("get_hook_status");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, R"({"hooks":[],"activeProject":null})");
}
