#include "results/TextWindow.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include <algorithm>

namespace {

// Both in DIPs.
constexpr int Margin = 10;
// Room for the scroll bars and the text control's own border.
constexpr int ScrollBarRoom = 40;
// Share of the screen's free area the window may take at most.
constexpr double ScreenShare = 0.9;

wxFont fixedWidthFont() { return wxFontInfo(wxNORMAL_FONT->GetPointSize()).Family(wxFONTFAMILY_TELETYPE); }

// Width and height of the text in this font, line by line.
wxSize textExtent(const wxWindow* window, const wxString& text, const wxFont& font) {
  wxSize extent;
  wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
  int lineHeight = 0;
  int count = 0;
  while (lines.HasMoreTokens()) {
    const wxString line = lines.GetNextToken();
    int width = 0;
    window->GetTextExtent(line.empty() ? wxString(" ") : line, &width, &lineHeight, nullptr, nullptr, &font);
    extent.x = std::max(extent.x, width);
    ++count;
  }
  extent.y = lineHeight * std::max(count, 1);
  return extent;
}

}  // namespace

TextWindow::TextWindow(wxWindow* parent, const wxString& text, const wxString& caption, Place place)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX) {
  // Lines are never wrapped: a wrapped table row would be as misleading as a
  // proportional font.
  m_Text = new wxTextCtrl(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
  m_Text->SetFont(fixedWidthFont());

  auto* close = new wxButton(this, wxID_CLOSE, "&Close");
  SetAffirmativeId(wxID_CLOSE);
  SetEscapeId(wxID_CLOSE);
  close->SetDefault();

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(m_Text, wxSizerFlags(1).Expand().Border(wxALL, FromDIP(Margin)));
  column->Add(close, wxSizerFlags().Right().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(Margin)));
  SetSizer(column);

  SetSize(sizeForText(text, place));
  SetMinSize(FromDIP(wxSize(300, 200)));
  if (place == Place::OverParent)
    placeOverParent();
  else
    placeInHalf(place);
  m_Text->SetFocus();
  m_Text->SetInsertionPoint(0);

  // Shown modally, Close and Escape end the modal loop as in any dialog;
  // shown through open(), they close the window for good.
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    if (IsModal())
      event.Skip();
    else
      Close();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (IsModal())
      event.Skip();
    else
      Destroy();
  });
}

TextWindow* TextWindow::open(wxWindow* parent, const wxString& text, const wxString& caption, Place place) {
  auto* window = new TextWindow(parent, text, caption, place);
  window->Show();
  return window;
}

wxRect TextWindow::screenArea() const {
  const int display = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
  return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

// At the top of its half of the screen, a margin from the half's outer edge.
void TextWindow::placeInHalf(Place place) {
  const wxRect screen = screenArea();
  const int margin = FromDIP(Margin);
  const int left =
      place == Place::LeftHalf ? screen.x + margin : screen.x + screen.width - GetSize().x - margin;
  Move(left, screen.y + margin);
}

// Centred on its parent; a window larger than its parent is centred on the
// screen instead, as centring it on the parent would push it to a corner.
void TextWindow::placeOverParent() {
  const wxWindow* parent = GetParent();
  if (parent && parent->GetSize().GetWidth() >= GetSize().GetWidth() &&
      parent->GetSize().GetHeight() >= GetSize().GetHeight())
    CentreOnParent();
  else
    CentreOnScreen();
}

wxString TextWindow::getText() const { return m_Text->GetValue(); }

void TextWindow::setText(const wxString& text) {
  m_Text->SetValue(text);
  m_Text->SetInsertionPoint(0);
}

wxSize TextWindow::sizeForText(const wxString& text, Place place) const {
  const wxSize extent = textExtent(this, text, m_Text->GetFont());
  const wxSize buttonRow = GetSizer()->GetItem(1)->GetMinSizeWithBorder();
  const wxSize decorations = GetSize() - GetClientSize();
  const int room = FromDIP(2 * Margin + ScrollBarRoom);
  wxSize wanted(extent.x + room, extent.y + room + buttonRow.y);
  wanted += decorations;

  const wxRect screen = screenArea();
  const int width =
      place == Place::OverParent ? static_cast<int>(screen.width * ScreenShare) : screen.width / 2;
  return wxSize(std::min(wanted.x, width), std::min(wanted.y, static_cast<int>(screen.height * ScreenShare)));
}
