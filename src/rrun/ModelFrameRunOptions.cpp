#include "model/ModelFrame.h"

void ModelFrame::OnOffline(wxCommandEvent&) {}
void ModelFrame::OnAdvanced(wxCommandEvent&) {}
