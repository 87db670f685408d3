#include "classify/ClassifyFrame.h"

const std::vector<std::string> ClassifyFrame::m_BoxNames = {"Response", "Participant", "Other Random",
                                                            "Fixed Covariate"};
const std::vector<bool> ClassifyFrame::m_IsBoxRadio = {true, true, false, false};

wxBEGIN_EVENT_TABLE(ClassifyFrame, wxFrame)
wxEND_EVENT_TABLE()

ClassifyFrame::ClassifyFrame(const wxString& title, wxFrame* parent)
    : wxFrame(parent, wxID_ANY, title, wxPoint(50, 50)) {}
