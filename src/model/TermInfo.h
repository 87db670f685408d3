#pragma once

#include <cstdint>
#include <string>

// What is remembered about one term item of a menu.
class TermInfo {
 public:
  TermInfo(unsigned level, std::string termName, bool isRandom, std::string factor);

  std::uint32_t m_Level;
  bool m_IsRandom;
  std::string m_Factor;
  std::string m_Name;
};
