/*
 * Stores the values describing one term, moving both strings into place.
 */
#include "model/TermInfo.h"

#include <utility>

TermInfo::TermInfo(unsigned level, std::string termName, bool isRandom, std::string factor)
    : m_Level(level), m_IsRandom(isRandom), m_Factor(std::move(factor)), m_Name(std::move(termName)) {}
