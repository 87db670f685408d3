#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "model/ModelTerm.h"
#include "model/TermType.h"

// The term table: every candidate term, by kind, in increasing level order.
using TermTable = std::map<TermType, std::vector<ModelTerm>>;

// Builders of term sets from the classification in the data store.
class Create {
 public:
  // At most this many terms in one term menu (a fixed-effects menu or a
  // slopes menu): every term of ten fixed variables, so that no wider file
  // gives heavier menus than ten fixed variables do.
  static constexpr std::size_t MenuTermLimit = 1023;
  // At most this many identified items in one Model Creation window, so that
  // it opens well under a second and its identifiers stay far below the
  // toolkit's limit.
  static constexpr std::size_t WindowItemLimit = 16384;

  // Every term of order + 1 distinct fixed variables, in lexicographic order.
  static std::vector<ModelTerm> FixedTerms(unsigned order);
  // One main effect per random variable, in column order.
  static std::vector<ModelTerm> RandomTerms();
  // Columns that are neither random nor the response.
  static std::size_t FixedVariableCount();
  // The highest interaction level the menus offer for `fixedCount` fixed
  // variables and `randomCount` random factors: every level (fixedCount - 1)
  // while both limits above hold, else the highest that keeps them (main
  // effects are always offered); -1 without fixed variables.
  static int OfferedTopLevel(std::size_t fixedCount, std::size_t randomCount);
  // The table the menus offer: fixed levels 0 .. OfferedTopLevel and level -1.
  static TermTable BuildTermTable();
};
