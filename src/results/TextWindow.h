#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxTextCtrl;

// A long text that R printed, shown as it is: a fixed-width font so that its
// tables line up, as large as the text but never larger than the screen,
// scrolling and resizable, its text selectable and copyable but not
// editable. Closed with its Close button, Escape or the close box.
//
// Shown modally (ShowModal on a window of the caller's) or, through open(),
// beside the caller's windows, which stay usable; such a window destroys
// itself when closed.
class TextWindow : public wxDialog {
 public:
  // Where open() puts the window: centred over its parent, or in the left
  // or right half of the screen (at most as wide as that half), so that
  // two stand side by side.
  enum class Place { OverParent, LeftHalf, RightHalf };

  TextWindow(wxWindow* parent, const wxString& text, const wxString& caption,
             Place place = Place::OverParent);

  // Shows a new window without waiting for it to close.
  static TextWindow* open(wxWindow* parent, const wxString& text, const wxString& caption, Place place);

  wxString getText() const;
  void setText(const wxString& text);
  wxTextCtrl* textControl() const { return m_Text; }

 private:
  // The window's size for the text: all of it where the screen allows.
  wxSize sizeForText(const wxString& text, Place place) const;
  void placeOverParent();
  void placeInHalf(Place place);
  wxRect screenArea() const;

  wxTextCtrl* m_Text = nullptr;  // not owned
};
