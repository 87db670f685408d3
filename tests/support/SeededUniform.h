#pragma once

#include <cstdint>

// The tests' data generators draw their noise from this: the same seed gives
// the same numbers on every system and compiler, so a data file a test makes
// is the same file everywhere.
class SeededUniform {
 public:
  explicit SeededUniform(std::uint32_t seed) : m_State(seed) {}

  // Uniform in [0, 1).
  double operator()() {
    m_State = m_State * 1664525u + 1013904223u;
    return (m_State >> 8) / double(1u << 24);
  }
  // Uniform in [-0.5, 0.5).
  double centred() { return (*this)() - 0.5; }

 private:
  std::uint32_t m_State;
};
