/*
 * Shows one image in a frame of its own, scaled to the space there is. The constructor picks the
 * opening size from the screen; after that each paint works out the picture's place from the
 * canvas's current size, and the scaled bitmap is kept between paints.
 */
#include "results/ImageWindow.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>

#include <algorithm>

#include "app/WxText.h"

namespace {

// Share of the screen's free area the window may take at most.
constexpr double ScreenShare = 0.9;

// The largest size of `picture`'s shape within `room`.
wxSize fitted(const wxSize& picture, const wxSize& room) {
  // An empty size avoids dividing by zero and tells onPaint to draw nothing.
  if (picture.x <= 0 || picture.y <= 0 || room.x <= 0 || room.y <= 0) return wxSize(0, 0);
  // The tighter side decides: 1600x1200 in 800x900 gives min(0.5, 0.75), so 800x600. A scale above
  // 1 enlarges.
  const double scale =
      std::min(static_cast<double>(room.x) / picture.x, static_cast<double>(room.y) / picture.y);
  return wxSize(std::max(1, static_cast<int>(picture.x * scale)),
                std::max(1, static_cast<int>(picture.y * scale)));
}

}  // namespace

ImageWindow::ImageWindow(wxWindow* parent, const wxImage& image, const std::string& caption,
                         unsigned iComparison)
    : wxFrame(parent, wxID_ANY, narrowToWx(titleFor(caption, iComparison))), m_Image(image) {
  m_Canvas = new wxWindow(this, wxID_ANY);
  // wxAutoBufferedPaintDC requires this style; the background is not erased beforehand, so onPaint
  // has to clear it.
  m_Canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_Canvas->Bind(wxEVT_PAINT, &ImageWindow::onPaint, this);
  // A new size moves and rescales the whole picture, so repainting just the uncovered strip would
  // not do.
  m_Canvas->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    m_Canvas->Refresh();
    event.Skip();
  });
  Bind(wxEVT_CHAR_HOOK, &ImageWindow::onKey, this);
  SetClientSize(sizeOnScreen());
  CentreOnScreen();
}

std::string ImageWindow::titleFor(const std::string& caption, unsigned iComparison) {
  return caption + ", comparison " + std::to_string(iComparison);
}

// The picture's own size where the screen has room for it, else as large
// as the room allows.
wxSize ImageWindow::sizeOnScreen() const {
  const int display = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
  const wxRect screen =
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  const wxSize decorations = GetSize() - GetClientSize();
  const wxSize room(static_cast<int>(screen.width * ScreenShare) - decorations.x,
                    static_cast<int>(screen.height * ScreenShare) - decorations.y);
  const wxSize picture = m_Image.GetSize();
  // Returned early because fitted would enlarge a small picture.
  if (picture.x <= room.x && picture.y <= room.y) return picture;
  return fitted(picture, room);
}

wxRect ImageWindow::pictureRect() const {
  const wxSize client = m_Canvas->GetClientSize();
  const wxSize size = fitted(m_Image.GetSize(), client);
  return wxRect(wxPoint((client.x - size.x) / 2, (client.y - size.y) / 2), size);
}

void ImageWindow::onPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(m_Canvas);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  const wxRect place = pictureRect();
  if (place.IsEmpty() || !m_Image.IsOk()) return;
  // Scaled from m_Image each time, so that repeated resizing does not add up losses, and only when
  // the size has changed, as high-quality scaling is slow.
  if (!m_Scaled.IsOk() || m_Scaled.GetSize() != place.GetSize())
    m_Scaled = wxBitmap(m_Image.Scale(place.width, place.height, wxIMAGE_QUALITY_HIGH));
  dc.DrawBitmap(m_Scaled, place.GetPosition());
}

void ImageWindow::onKey(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
    Close();
    return;
  }
  // Other keys go on to their usual handling.
  event.Skip();
}
