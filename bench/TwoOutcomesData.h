#pragma once

// The data of the two-outcomes benchmark, shaped like lme4's VerbAgg: each
// of 24 items answered by each of 316 persons, "Y" or "N" in r2, with the
// person's Anger (a whole number from 11 to 39) and Gender ("F" or "M");
// about a quarter of the persons are "M". The answers come from a logistic
// model with random intercepts for person and item near VerbAgg's fit. The
// same every time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace TwoOutcomesData {

inline constexpr int kPersons = 316;
inline constexpr int kItems = 24;

class Draws {
 public:
  // In (0, 1).
  double uniform() {
    m_State = m_State * 1664525u + 1013904223u;
    return ((m_State >> 8) + 0.5) / double(1u << 24);
  }
  double normal() {
    const double kPi = 3.14159265358979323846;
    return std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * kPi * uniform());
  }

 private:
  std::uint32_t m_State = 2015;
};

inline std::string dataSet() {
  Draws draws;
  struct Person {
    int anger;
    bool male;
    double intercept;
  };
  std::vector<Person> persons;
  for (int p = 0; p < kPersons; ++p) {
    const int anger = std::clamp(static_cast<int>(std::lround(20.0 + 4.5 * draws.normal())), 11, 39);
    persons.push_back({anger, draws.uniform() < 0.23, 1.3 * draws.normal()});
  }
  std::string csv = "Anger,Gender,item,id,r2\n";
  for (int i = 1; i <= kItems; ++i) {
    const double item = 1.1 * draws.normal();
    const std::string itemName = (i < 10 ? "i0" : "i") + std::to_string(i);
    for (int p = 0; p < kPersons; ++p) {
      const Person& person = persons[static_cast<std::size_t>(p)];
      const double eta = -1.4 + 0.057 * person.anger + (person.male ? 0.32 : 0.0) + person.intercept + item;
      const std::string id = std::to_string(1000 + p + 1).substr(1);  // "001" to "316", sorted as numbers
      csv += std::to_string(person.anger) + (person.male ? ",M," : ",F,") + itemName + ",p" + id + "," +
             (draws.uniform() < 1.0 / (1.0 + std::exp(-eta)) ? "Y" : "N") + "\n";
    }
  }
  return csv;
}

}  // namespace TwoOutcomesData
