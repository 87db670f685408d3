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

  std::vector<unsigned> m_Variables;
};
