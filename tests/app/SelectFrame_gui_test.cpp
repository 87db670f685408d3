#include <gtest/gtest.h>

#include "support/GuiTest.h"

TEST(PlaceholderGui, Builds) { SUCCEED(); }
