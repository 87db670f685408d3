#include "model/ModelFrame.h"

std::int32_t ModelFrame::m_NextID = 150;
wxMenu* ModelFrame::m_fileMenu = nullptr;
std::vector<ModelFrame::randomStyle> ModelFrame::m_RandomStyles(2);
ModelFrame* ModelFrame::randomStyle::m_Parent = nullptr;

wxBEGIN_EVENT_TABLE(ModelFrame, wxFrame)
wxEND_EVENT_TABLE()

ModelFrame::ModelFrame()
    : wxFrame(nullptr, wxID_ANY, "Model Creation", wxPoint(50, 50), wxSize(700, 330)) {}

ModelFrame::randomStyle::randomStyle() : m_Any(false), m_IsModelB(false) {}
