#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <string>

// One of a comparison's pictures, large: as big as the picture itself but
// never larger than the screen's free area, its shape kept whatever size
// the window is given. Titled with the picture's caption and the
// comparison's number; closed with Escape or the close box.
class ImageWindow : public wxFrame {
 public:
  ImageWindow(wxWindow* parent, const wxImage& image, const std::string& caption, unsigned iComparison);

  static std::string titleFor(const std::string& caption, unsigned iComparison);
  // The picture's rectangle within the window's client area as now drawn.
  wxRect pictureRect() const;

 private:
  void onPaint(wxPaintEvent& event);
  void onKey(wxKeyEvent& event);
  wxSize sizeOnScreen() const;

  wxWindow* m_Canvas = nullptr;  // not owned
  wxImage m_Image;
  wxBitmap m_Scaled;  // m_Image at the size last drawn
};
