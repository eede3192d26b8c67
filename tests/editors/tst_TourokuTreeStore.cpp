/*
 * Checks that GetFirstBoxMode returns 255 for at(1, 1) in the fixture's store.
 */
#include "TreeFixture.h"

#include <gtest/gtest.h>

using namespace treetest;

namespace {
struct TreeStore : ::testing::Test, TreeFixture {};
}

TEST_F(TreeStore, Placeholder) { EXPECT_EQ(store->GetFirstBoxMode(at(1, 1)), 255); }
