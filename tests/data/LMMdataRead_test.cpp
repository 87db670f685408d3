#include <gtest/gtest.h>

#include "data/LMMdata.h"
#include "support/TestFiles.h"

TEST(Placeholder, Builds) { SUCCEED(); }
