#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "data/RandomStructure.h"
#include "data/ResponseKind.h"

struct ParsedChoices;

// What was chosen for one comparison: the data file's name and column titles,
// each column's role, what the response holds, the run options that change
// the result and both models, every column named by its title. Written beside
// the script as "<data file>.<N>.Choices", a line-based text file that starts
// with a version line, so that the comparison can be opened again later.
struct ComparisonChoices {
  enum class Role { Factor, Response, Participant, OtherRandom, Covariate };
  using RandomStructure = ::RandomStructure;
  // The titles of one term's columns, in column order: one for a main
  // effect, several for an interaction.
  using Term = std::vector<std::string>;
  // One random factor's part of a model, never None. A part with slopes but
  // no slope ticked adds no term to the formula; it is kept as the menus show
  // it.
  struct RandomPart {
    std::string factor;
    RandomStructure structure = RandomStructure::CorrelatedSlopes;
    std::vector<Term> slopes;
  };
  struct Model {
    std::vector<Term> fixed;
    std::vector<RandomPart> random;
  };

  std::string dataFile;  // the data file's name, without its folder
  std::vector<std::string> titles;
  std::vector<Role> roles;  // one per title
  ResponseKind::Kind kind = ResponseKind::Measurement;
  ResponseKind::Link link = ResponseKind::Logit;
  std::optional<std::string> trials;  // the trials column's title
  bool smallSampleTest = false;
  unsigned bootstrapSimulations = 1000;
  std::array<Model, 2> models;  // model A, model B

  // The first line of every choices file this version writes.
  static const std::string kVersionLine;

  // The file's text: the version line, one line per fact, "end".
  std::string format() const;

  // Reads a choices file's text. Anything but a whole, consistent file of
  // this version (another file, a newer version, a line cut short, a role or
  // term that does not fit the titles) gives no choices and says why.
  static ParsedChoices parse(const std::string& text);

  // Why these choices do not fit a data file whose titles are `current`
  // (titles added, removed, renamed or moved since); empty when they fit.
  std::string titlesProblem(const std::vector<std::string>& current) const;

  // "<dataPath>.<comparison>.Choices".
  static std::string pathFor(const std::string& dataPath, unsigned comparison);
  // The data file that a choices file of that name belongs to: its path
  // without ".<N>.Choices"; empty when the name is not of that form.
  static std::string dataPathOf(const std::string& choicesPath);
  // Whether the path names a choices file (ends in ".<N>.Choices").
  static bool isChoicesPath(const std::string& path);
};

struct ParsedChoices {
  std::optional<ComparisonChoices> choices;
  std::string problem;  // for the user, when `choices` is empty
};
