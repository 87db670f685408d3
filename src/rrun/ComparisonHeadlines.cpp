/*
 * Joins the wrapped lines of each paragraph in a comparison's text file with spaces and returns,
 * in file order, those that begin with one of three headings, which ComparisonScript also writes
 * into the R script.
 */
#include "rrun/ComparisonHeadlines.h"

#include <fstream>

const char* const ComparisonHeadlines::kTestHeading = "Small-sample test";
const char* const ComparisonHeadlines::kFitHeading = "R-squared and ICC";
const char* const ComparisonHeadlines::kEventHeading = "Two outcomes";

namespace {

// The heading must be followed at once by a colon or comma, so "Two outcomes: ..." counts and "Two
// outcomes were ..." does not.
bool isHeadline(const std::string& paragraph) {
  for (const std::string heading : {ComparisonHeadlines::kTestHeading, ComparisonHeadlines::kFitHeading,
                                    ComparisonHeadlines::kEventHeading})
    if (paragraph.rfind(heading + ":", 0) == 0 || paragraph.rfind(heading + ",", 0) == 0) return true;
  return false;
}

}  // namespace

// Paragraphs are separated by empty lines; R wraps each at 100 characters.
std::vector<std::string> ComparisonHeadlines::read(const std::string& comparisonPath) {
  std::ifstream in(comparisonPath);
  std::vector<std::string> headlines;
  std::string paragraph;
  auto finish = [&] {
    if (isHeadline(paragraph)) headlines.push_back(paragraph);
    paragraph.clear();
  };
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      finish();
      continue;
    }
    paragraph += (paragraph.empty() ? "" : " ") + line;
  }
  // The last paragraph may end with the file instead of an empty line.
  finish();
  return headlines;
}
