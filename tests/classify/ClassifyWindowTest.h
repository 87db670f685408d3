#pragma once
// The start and end of every Classify window test: an empty data store and
// no window left from another case.
#include <gtest/gtest.h>

#include "app/ChildFrames.h"
#include "support/GuiTest.h"
#include "support/TestFiles.h"

class ClassifyWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    TestFiles::resetDataStore();
    GuiTest::resetModelFrameStatics();
    ChildFrames::m_Select = nullptr;
    ChildFrames::m_Classify = nullptr;
  }
  void TearDown() override {
    GuiTest::destroyAllWindows();
    ChildFrames::m_Select = nullptr;
    ChildFrames::m_Classify = nullptr;
    TestFiles::resetDataStore();
  }
};
