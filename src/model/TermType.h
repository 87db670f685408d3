#pragma once

#include <cstdint>
#include <string>

// The kind of a term: -1 random main effects, 0 fixed main effects, k >= 1
// fixed interactions of k + 1 variables. Kinds compare by level only.
class TermType {
 public:
  explicit TermType(int level);

  static std::string createName(int level);
  std::string getName() const;
  int getInteractionLevel() const;

  bool operator==(const TermType& other) const { return m_InteractionLevel == other.m_InteractionLevel; }
  bool operator!=(const TermType& other) const { return m_InteractionLevel != other.m_InteractionLevel; }
  bool operator<(const TermType& other) const { return m_InteractionLevel < other.m_InteractionLevel; }
  bool operator>(const TermType& other) const { return m_InteractionLevel > other.m_InteractionLevel; }
  bool operator<=(const TermType& other) const { return m_InteractionLevel <= other.m_InteractionLevel; }
  bool operator>=(const TermType& other) const { return m_InteractionLevel >= other.m_InteractionLevel; }

  std::int32_t m_InteractionLevel;
  std::string m_Name;
};
