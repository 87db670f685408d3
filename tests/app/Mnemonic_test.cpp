#include "app/Mnemonic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Labels marked one after the other in one window, each with the letters
// taken before it.
TEST(Mnemonic, EachLabelGetsALetterNoEarlierLabelHas) {
  struct Case {
    std::string taken;
    std::vector<std::string> labels;
    std::vector<std::string> marked;
    std::string takenAfter;
  };
  const Case cases[] = {
      // A word's first letter, then the others of the words from the last back.
      {"abc",
       {"Fitted vs Residual", "Normality", "Model B Fitted vs Residual", "Model B Normality"},
       {"&Fitted vs Residual", "&Normality", "&Model B Fitted vs Residual", "Model B N&ormality"},
       "abcfnmo"},
      {"abc",
       {"Binned Residuals", "Random Effects Quantiles", "Model B Binned Residuals",
        "Model B Random Effects Quantiles"},
       {"Binned &Residuals", "Random &Effects Quantiles", "&Model B Binned Residuals",
        "Model B Random Effects &Quantiles"},
       "abcremq"},
      // A digit tells apart labels that differ in a number.
      {"f",
       {"Fixed Main Effects", "Fixed 1st Order Interaction", "Fixed 2nd Order Interaction"},
       {"Fixed &Main Effects", "Fixed &1st Order Interaction", "Fixed &2nd Order Interaction"},
       "fm12"},
      // A label marked already keeps its letter and takes it; case does not count.
      {"", {"Model &A Summary", "a", "Also"}, {"Model &A Summary", "a", "A&lso"}, "al"},
  };
  for (const Case& c : cases) {
    std::string taken = c.taken;
    std::vector<std::string> marked;
    for (const std::string& label : c.labels) marked.push_back(Mnemonic::mark(label, taken));
    EXPECT_EQ(marked, c.marked);
    EXPECT_EQ(taken, c.takenAfter);
  }
}

}  // namespace
