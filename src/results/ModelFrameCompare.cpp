#include "model/ModelFrame.h"

void ModelFrame::OnGoButton(wxCommandEvent&) {}
void ModelFrame::newResultsFrame() {}
