#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxTextCtrl;

// A long text that R printed, shown as it is: a fixed-width font so that its
// tables line up, as large as the text but never larger than the screen,
// scrolling and resizable, its text selectable and copyable but not
// editable. Closed with its Close button, Escape or the close box.
class TextWindow : public wxDialog {
 public:
  TextWindow(wxWindow* parent, const wxString& text, const wxString& caption);

  wxString getText() const;
  wxTextCtrl* textControl() const { return m_Text; }

 private:
  // The window's size for the text: all of it where the screen allows.
  wxSize sizeForText(const wxString& text) const;
  void placeOverParent();

  wxTextCtrl* m_Text = nullptr;  // not owned
};
