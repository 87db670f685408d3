#include "app/SelectFrame.h"

wxBEGIN_EVENT_TABLE(SelectFrame, wxFrame)
wxEND_EVENT_TABLE()

SelectFrame::SelectFrame(const wxString& title) : wxFrame(nullptr, wxID_ANY, title) {}
