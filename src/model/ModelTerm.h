#pragma once

#include <string>
#include <vector>

// One term of a model: a main effect (one variable) or an interaction.
class ModelTerm {
 public:
  ModelTerm() = default;
  explicit ModelTerm(unsigned variable);
  explicit ModelTerm(std::vector<unsigned> variables);

  int getOrder() const;
  // The column titles of the term's variables joined by ":", in column order
  // (the menu label).
  std::string getString() const;
  // The same term as R formula text: every title as the name R code uses for
  // that column (backquoted where needed), joined by ":".
  std::string getFormulaString() const;

  std::vector<unsigned> m_Variables;
};
