#pragma once

// The data of the comparison benchmarks: y, participant, cond (two levels)
// and cov, participants x trials rows, the same every time.
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>

namespace CompareData {

inline std::string dataSet(int participants, int trials) {
  std::uint32_t state = 4242;
  auto uniform = [&state]() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1u << 24) - 0.5;
  };
  std::ostringstream csv;
  csv << "y,participant,cond,cov\n" << std::fixed << std::setprecision(4);
  for (int p = 1; p <= participants; ++p) {
    const double intercept = 2.0 * uniform(), slope = 0.5 + 1.6 * uniform();
    for (int t = 0; t < trials; ++t) {
      const bool treated = t % 2 == 1;
      const double cov = (t % 10) + uniform();
      csv << 3.0 + intercept + (treated ? 0.8 : 0.0) + slope * cov + uniform() << ",p" << p << ","
          << (treated ? "trt" : "ctl") << "," << cov << "\n";
    }
  }
  return csv.str();
}

}  // namespace CompareData
