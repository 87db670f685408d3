#include "model/Create.h"

#include <optional>

#include "data/LMMdata.h"

namespace {

// Columns that are neither random nor the response (nor the response's
// trials), in column order.
std::vector<unsigned> fixedVariables() {
  std::vector<unsigned> fixed;
  const std::vector<bool>& random = LMMdata::m_iRandom;
  const std::optional<unsigned> trials = LMMdata::getTrials();
  for (unsigned column = 0; column < random.size(); ++column)
    if (!random[column] && column != LMMdata::m_iDependent && column != trials) fixed.push_back(column);
  return fixed;
}

// Advances `positions` (k ascending indices into n items) to the next
// combination in lexicographic order; false after the last one.
bool nextCombination(std::vector<std::size_t>& positions, std::size_t n) {
  const std::size_t k = positions.size();
  std::size_t i = k;
  while (i > 0 && positions[i - 1] == n - k + (i - 1)) --i;
  if (i == 0) return false;
  ++positions[i - 1];
  for (std::size_t j = i; j < k; ++j) positions[j] = positions[j - 1] + 1;
  return true;
}

}  // namespace

std::vector<ModelTerm> Create::FixedTerms(unsigned order) {
  const std::vector<unsigned> fixed = fixedVariables();
  const std::size_t k = std::size_t{order} + 1;
  std::vector<ModelTerm> terms;
  if (fixed.size() < k) return terms;

  std::vector<std::size_t> positions(k);
  for (std::size_t i = 0; i < k; ++i) positions[i] = i;
  do {
    std::vector<unsigned> variables;
    variables.reserve(k);
    for (std::size_t position : positions) variables.push_back(fixed[position]);
    terms.emplace_back(std::move(variables));
  } while (nextCombination(positions, fixed.size()));
  return terms;
}

std::vector<ModelTerm> Create::RandomTerms() {
  std::vector<ModelTerm> terms;
  const std::vector<bool>& random = LMMdata::m_iRandom;
  for (unsigned column = 0; column < random.size(); ++column)
    if (random[column]) terms.emplace_back(column);
  return terms;
}

std::size_t Create::FixedVariableCount() { return fixedVariables().size(); }

namespace {

// Terms of levels 0 .. level for n fixed variables, or more than `cap`.
std::size_t termsUpTo(std::size_t n, int level, std::size_t cap) {
  std::size_t total = 0;
  std::size_t combinations = 1;  // C(n, k) for k = 0, 1, ...
  for (std::size_t k = 1; k <= static_cast<std::size_t>(level) + 1 && k <= n; ++k) {
    combinations = combinations * (n - k + 1) / k;  // exact: C(n, k - 1) * (n - k + 1) is divisible by k
    total += combinations;
    if (combinations > cap || total > cap) return cap + 1;
  }
  return total;
}

// Identified items of a window whose term menus hold `terms` terms each: per
// model a fixed-effects menu, and per random factor two structure items and a
// slopes menu.
std::size_t windowItems(std::size_t terms, std::size_t randomCount) {
  return 2 * ((1 + randomCount) * terms + 2 * randomCount);
}

}  // namespace

int Create::OfferedTopLevel(std::size_t fixedCount, std::size_t randomCount) {
  if (fixedCount == 0) return -1;
  const auto fits = [&](int level) {
    const std::size_t terms = termsUpTo(fixedCount, level, WindowItemLimit);
    return terms <= MenuTermLimit && windowItems(terms, randomCount) <= WindowItemLimit;
  };
  int level = static_cast<int>(fixedCount) - 1;
  while (level > 0 && !fits(level)) --level;
  return level;
}

TermTable Create::BuildTermTable() {
  TermTable table;
  const int top = OfferedTopLevel(FixedVariableCount(), LMMdata::getRandomString().size());
  for (int level = 0; level <= top; ++level)
    table.emplace(TermType(level), FixedTerms(static_cast<unsigned>(level)));
  table.emplace(TermType(-1), RandomTerms());
  return table;
}
