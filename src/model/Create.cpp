#include "model/Create.h"

#include "data/LMMdata.h"

namespace {

// Columns that are neither random nor the response, in column order.
std::vector<unsigned> fixedVariables() {
  std::vector<unsigned> fixed;
  const std::vector<bool>& random = LMMdata::m_iRandom;
  for (unsigned column = 0; column < random.size(); ++column)
    if (!random[column] && column != LMMdata::m_iDependent) fixed.push_back(column);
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

TermTable Create::BuildTermTable() {
  TermTable table;
  const auto n = static_cast<unsigned>(fixedVariables().size());
  for (unsigned level = 0; level < n; ++level)
    table.emplace(TermType(static_cast<int>(level)), FixedTerms(level));
  table.emplace(TermType(-1), RandomTerms());
  return table;
}
