/*
 * Checks how LMMdata::Classified records the role of each column, and which calls it refuses. The
 * store is static and shared by all tests, so the tests that depend on its state reset it first;
 * the fixture then enters four titles by hand instead of reading a file. Accepted calls are
 * checked through the members and the accessors, refused ones by comparing the store with an
 * earlier accepted classification. The last tests cover the fixed name pieces and the accessors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/LMMdata.h"
#include "data/Txt.h"
#include "support/TestFiles.h"

namespace {

using Flags = std::vector<bool>;
using Titles = std::vector<std::string>;

class Classification : public testing::Test {
 protected:
  void SetUp() override {
    TestFiles::resetDataStore();
    // The titles and the count below are set together and must agree, as they would after reading
    // a file with four columns.
    LMMdata::m_ColumnTitleVec = {"A", "B", "C", "D"};
    LMMdata::m_NVariables = 4;
  }
};

TEST_F(Classification, FourColumnExample) {
  ASSERT_TRUE(LMMdata::Classified(2, 0, {false, true, false, false}, {false, false, false, true}));
  // The participant column joins the random factors: the list passed in marks only B, and
  // participant index 2 adds C. The names follow column order.
  EXPECT_EQ(LMMdata::m_iRandom, (Flags{false, true, true, false}));
  EXPECT_EQ(LMMdata::m_RandomNames, (Titles{"B", "C"}));
  EXPECT_EQ(LMMdata::m_iContinuous, (Flags{false, false, false, true}));
  EXPECT_EQ(LMMdata::m_iDependent, 0u);

  EXPECT_EQ(LMMdata::getDependent(), 0u);
  EXPECT_EQ(LMMdata::getRandom(), (Flags{false, true, true, false}));
  EXPECT_EQ(LMMdata::getRandomString(), (Titles{"B", "C"}));
  EXPECT_EQ(LMMdata::getColumnTitleVec(), (Titles{"A", "B", "C", "D"}));
}

// The second call shares no role with the first, so anything merged instead of replaced would
// show: the names must be just "A", without B and C.
TEST_F(Classification, NewClassificationReplacesTheOld) {
  ASSERT_TRUE(LMMdata::Classified(2, 0, {false, true, false, false}, {false, false, false, true}));
  ASSERT_TRUE(LMMdata::Classified(0, 3, {false, false, false, false}, {false, true, false, false}));
  EXPECT_EQ(LMMdata::m_iRandom, (Flags{true, false, false, false}));
  EXPECT_EQ(LMMdata::m_RandomNames, (Titles{"A"}));
  EXPECT_EQ(LMMdata::m_iContinuous, (Flags{false, true, false, false}));
  EXPECT_EQ(LMMdata::m_iDependent, 3u);
}

// One call that must be refused. The fields stand in the order of the arguments of Classified, and
// the name becomes part of the test's name.
struct Refusal {
  const char* name;
  unsigned participant;
  unsigned dependent;
  Flags random;
  Flags continuous;
};

// Each row breaks a single rule and is valid otherwise. With four columns the indexes run from 0
// to 3, so 4 is the first one outside, and both lists need exactly four entries.
const Refusal kRefusals[] = {
    {"participant equals response", 1, 1, {false, false, false, false}, {false, false, false, false}},
    {"participant index equal to count", 4, 0, {false, false, false, false}, {false, false, false, false}},
    {"participant index above count", 9, 0, {false, false, false, false}, {false, false, false, false}},
    {"response index equal to count", 1, 4, {false, false, false, false}, {false, false, false, false}},
    {"random list too short", 1, 0, {false, false, false}, {false, false, false, false}},
    {"random list too long", 1, 0, {false, false, false, false, false}, {false, false, false, false}},
    {"continuous list too short", 1, 0, {false, false, false, false}, {false, false, false}},
    {"continuous list empty", 1, 0, {false, false, false, false}, {}},
};

class Refusals : public Classification, public testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, ReturnFalseAndChangeNothing) {
  // An accepted classification comes first, so that a refusal which clears or partly overwrites
  // the store can be told from one that leaves it alone.
  ASSERT_TRUE(LMMdata::Classified(2, 0, {false, true, false, false}, {false, false, false, true}));
  const Refusal& r = GetParam();
  EXPECT_FALSE(LMMdata::Classified(r.participant, r.dependent, r.random, r.continuous));
  EXPECT_EQ(LMMdata::m_iRandom, (Flags{false, true, true, false}));
  EXPECT_EQ(LMMdata::m_RandomNames, (Titles{"B", "C"}));
  EXPECT_EQ(LMMdata::m_iContinuous, (Flags{false, false, false, true}));
  EXPECT_EQ(LMMdata::m_iDependent, 0u);
}

INSTANTIATE_TEST_SUITE_P(Classified, Refusals, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                           // GoogleTest takes only letters, digits and underscores here, so other
                           // characters become underscores, and the names must still differ
                           // afterwards. The cast is needed because std::isalnum is undefined for
                           // negative char values.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(ClassificationWithoutTitles, IsRefused) {
  TestFiles::resetDataStore();
  EXPECT_FALSE(LMMdata::Classified(0, 0, {}, {}));
  // The indexes differ here, unlike in the call above, and the empty lists fit a store without
  // columns, so this refusal must come from the indexes having no column.
  EXPECT_FALSE(LMMdata::Classified(1, 0, {}, {}));
  EXPECT_TRUE(LMMdata::m_iRandom.empty());
  EXPECT_TRUE(LMMdata::m_RandomNames.empty());
}

TEST(DataStoreStart, HoldsTheStartValues) {
  // Only the name pieces and constants: tests before this one may have
  // changed the rest, which resetDataStore puts back.
  EXPECT_EQ(LMMdata::m_InputSuffix, ".R");
  EXPECT_EQ(LMMdata::m_OutputSuffix, ".Rout");
  EXPECT_EQ(LMMdata::m_ResultSuffix, ".Result");
  EXPECT_EQ(LMMdata::m_TxtSuffix, ".txt");
  EXPECT_EQ(LMMdata::m_WarningSuffix, ".Warning");
  EXPECT_EQ(LMMdata::m_WarningModelStr, "model");
  EXPECT_EQ(LMMdata::m_Model_Underscore, ".model_");
  EXPECT_EQ(LMMdata::m_SummarySuffix, ".summary.txt");
  EXPECT_EQ(LMMdata::m_LinearitySuffix, ".linearity.pdf");
  EXPECT_EQ(LMMdata::m_NormalitySuffix, ".normality.pdf");
  EXPECT_EQ(LMMdata::m_ModelBase, "lmm");
  EXPECT_EQ(Txt::endl, "\n");
  EXPECT_EQ(Txt::tab, "\t");
  EXPECT_EQ(Txt::space, " ");
  EXPECT_EQ(Txt::openCurlyBrackets, "{");
  EXPECT_EQ(Txt::closeCurlyBrackets, "}");
  EXPECT_EQ(Txt::sdQuote, "\"");
}

TEST(DataStoreAccessors, ReturnCopiesOfTheStore) {
  TestFiles::resetDataStore();
  LMMdata::m_ColumnTitleVec = {"rt", "subject"};
  // Set by hand because no file is read in this test; 7 is the length of "subject", the longer of
  // the two titles.
  LMMdata::m_MaxLengthFactorName = 7;
  std::vector<std::string> titles = LMMdata::getColumnTitleVec();
  titles.push_back("extra");
  EXPECT_EQ(LMMdata::m_ColumnTitleVec.size(), 2u);
  EXPECT_EQ(LMMdata::getMaxLengthVariableName(), 7u);
}

}  // namespace
