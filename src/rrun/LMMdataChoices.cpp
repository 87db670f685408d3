/*
 * Records what the user chose for the comparison numbered m_IComparison. The static fields of
 * LMMdata are copied into a ComparisonChoices, and its format() gives the text that writeChoices
 * puts in the file named by pathFor. The number must be claimed before the call, since the path is
 * built from it.
 */
#include <filesystem>
#include <fstream>

#include "data/ComparisonChoices.h"
#include "data/LMMdata.h"
#include "platform/Platform.h"

namespace {

// The first match wins: a column marked both random and continuous is OtherRandom, and one past
// the end of both flag vectors is a Factor.
ComparisonChoices::Role roleInStore(unsigned column) {
  using Role = ComparisonChoices::Role;
  if (column == LMMdata::m_iDependent) return Role::Response;
  if (column == LMMdata::m_iParticipant) return Role::Participant;
  if (column < LMMdata::m_iRandom.size() && LMMdata::m_iRandom[column]) return Role::OtherRandom;
  if (column < LMMdata::m_iContinuous.size() && LMMdata::m_iContinuous[column]) return Role::Covariate;
  return Role::Factor;
}

ComparisonChoices choicesInStore() {
  ComparisonChoices choices;
  choices.dataFile = Platform::narrowPath(Platform::filePath(LMMdata::m_InputFilePath).filename());
  choices.titles = LMMdata::m_ColumnTitleVec;
  for (unsigned column = 0; column < choices.titles.size(); ++column)
    choices.roles.push_back(roleInStore(column));
  choices.kind = LMMdata::m_ResponseKind;
  choices.link = LMMdata::m_Link;
  // An index past the titles is ignored, leaving trials as constructed.
  if (LMMdata::m_iTrials && *LMMdata::m_iTrials < choices.titles.size())
    choices.trials = choices.titles[*LMMdata::m_iTrials];
  choices.smallSampleTest = LMMdata::m_SmallSampleTest;
  choices.bootstrapSimulations = LMMdata::m_BootstrapSimulations;
  choices.models = LMMdata::m_ChosenModels;
  return choices;
}

}  // namespace

void LMMdata::writeChoices() {
  const std::string path = ComparisonChoices::pathFor(m_InputFilePath, m_IComparison);
  // Binary mode keeps the line ends exactly as format() wrote them.
  std::ofstream file(Platform::filePath(path), std::ios::out | std::ios::trunc | std::ios::binary);
  if (file) file << choicesInStore().format();
}
