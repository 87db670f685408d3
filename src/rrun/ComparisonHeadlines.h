#pragma once

#include <string>
#include <vector>

// The paragraphs of the Comparison file that the Results box and the
// Comparison window show first: the small-sample test's result, each
// model's R-squared and ICC, and for two outcomes the value counted as 1.
// The script writes them after lme4's table, each beginning with its heading.
namespace ComparisonHeadlines {

extern const char* const kTestHeading;   // "Small-sample test"
extern const char* const kFitHeading;    // "R-squared and ICC"
extern const char* const kEventHeading;  // "Two outcomes"

// Those paragraphs of the file, each on one line; none when the file has none.
std::vector<std::string> read(const std::string& comparisonPath);

}  // namespace ComparisonHeadlines
