#include "model/ModelFrame.h"

void ModelFrame::OnGoButton(wxCommandEvent&) {}
void ModelFrame::newResultsFrame() {}

#ifdef _WIN32
std::string ModelFrame::m_GuessedRDirectory = "C:\\Program Files\\R\\R-3.1.2";
#else
std::string ModelFrame::m_GuessedRDirectory = "/usr/lib/R";
#endif
