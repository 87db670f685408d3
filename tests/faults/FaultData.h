#pragma once
// Small data sets for the fault tests, written in the column order the
// Classify window starts with: y (response), participant, then cond (a
// two-level factor) and cov (a covariate).

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>

#include "support/SeededUniform.h"

namespace FaultData {

// How the data are made: participants' own intercepts and slopes of cov,
// the scale and offset of cov, and the seed of the noise.
struct Shape {
  double interceptSpread = 2.0;
  double slopeSpread = 1.6;
  double covScale = 1.0;
  double covOffset = 0.0;
  double noise = 1.0;
  std::uint32_t seed = 12345;
};

class Noise {
 public:
  explicit Noise(std::uint32_t seed) : m_Draw(seed) {}
  // Uniform in [-0.5, 0.5).
  double next() { return m_Draw.centred(); }

 private:
  SeededUniform m_Draw;
};

inline const char* kHeader = "y,participant,cond,cov";

// The data rows only: 12 participants with 8 trials each.
inline std::string rows(const Shape& shape = {}) {
  Noise noise(shape.seed);
  std::ostringstream csv;
  csv << std::fixed << std::setprecision(4);
  for (int p = 1; p <= 12; ++p) {
    const double intercept = shape.interceptSpread * noise.next();
    const double slope = 0.5 + shape.slopeSpread * noise.next();
    for (int trial = 0; trial < 8; ++trial) {
      const bool treated = trial % 2 == 1;
      const double x = trial + noise.next();
      const double y = 3.0 + intercept + (treated ? 0.8 : 0.0) + slope * x + shape.noise * noise.next();
      csv << y << ",p" << (p < 10 ? "0" : "") << p << "," << (treated ? "trt" : "ctl") << ","
          << x * shape.covScale + shape.covOffset << "\n";
    }
  }
  return csv.str();
}

inline std::string csv(const Shape& shape = {}) { return std::string(kHeader) + "\n" + rows(shape); }

// A covariate that runs from 1000 to 1007 without being centred: lme4 1.1-31
// warns that the random-slope model (cond + cov + (cov|participant)) failed
// to converge, and Nelder-Mead does not agree with its fit. Its standard
// deviation, about 2.4, is one the script fits as it is.
inline Shape nonConverging() {
  Shape shape;
  shape.seed = 1;
  shape.covOffset = 1000.0;
  return shape;
}

}  // namespace FaultData
