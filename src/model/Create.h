#pragma once

#include <map>
#include <vector>

#include "model/ModelTerm.h"
#include "model/TermType.h"

// The term table: every candidate term, by kind, in increasing level order.
using TermTable = std::map<TermType, std::vector<ModelTerm>>;

// Builders of term sets from the classification in the data store.
class Create {
 public:
  // Every term of order + 1 distinct fixed variables, in lexicographic order.
  static std::vector<ModelTerm> FixedTerms(unsigned order);
  // One main effect per random variable, in column order.
  static std::vector<ModelTerm> RandomTerms();
  // The whole table: fixed levels 0 .. n-1 and level -1.
  static TermTable BuildTermTable();
};
