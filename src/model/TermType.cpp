/*
 * Turns a term's level into the name of its kind, built once at construction and returned by
 * getName afterwards.
 */
#include "model/TermType.h"

#include <sstream>

#include "data/Txt.h"

TermType::TermType(int level) : m_InteractionLevel(level), m_Name(createName(level)) {}

std::string TermType::createName(int level) {
  if (level == -1) return "Random Main Effects";
  if (level == 0) return "Fixed Main Effects";
  // Level 2, an interaction of three variables, gives "Fixed 2nd Order Interaction".
  std::ostringstream name;
  name << "Fixed";
  switch (level) {
    case 1:
      name << " 1st ";
      break;
    case 2:
      name << " 2nd ";
      break;
    case 3:
      name << " 3rd ";
      break;
    default:
      name << Txt::space << level << "th" << Txt::space;
  }
  name << "Order Interaction";
  return name.str();
}

std::string TermType::getName() const { return m_Name; }

int TermType::getInteractionLevel() const { return m_InteractionLevel; }
