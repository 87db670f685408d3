#pragma once

#include <wx/bitmap.h>
#include <wx/html/htmlwin.h>

#include <functional>
#include <string>
#include <vector>

#include "rrun/ReportContent.h"

class ThumbnailCell;

// A comparison's content as a page that wraps to the window's width: the
// headline large and bold, the notes, headings and tables with borders,
// then each picture as a thumbnail with its caption below, a click on
// which is reported. Every text is escaped: a column title shows as text.
class ReportView : public wxHtmlWindow {
 public:
  // `onPicture` is told the index (among the content's pictures) of a
  // thumbnail clicked.
  ReportView(wxWindow* parent, std::function<void(std::size_t)> onPicture);

  // Shows `content`, reading and scaling each picture once, here.
  void show(const ReportContent& content);

  // How tall the page is, at the window's width, down to the end of its
  // first table (all of it when it has no table), and all of it.
  int heightThroughFirstTable() const;
  int pageHeight() const;
  // Where thumbnail `index` is drawn, in the window's client coordinates
  // (empty when the picture could not be read).
  wxRect thumbnailRect(std::size_t index) const;
  std::size_t thumbnailCount() const { return m_Cells.size(); }

  // The page's HTML for `content` (public for the tests: what is escaped).
  static std::string pageFor(const ReportContent& content);

  // The largest thumbnail, in DIPs.
  static constexpr int kThumbnailWidth = 280;
  static constexpr int kThumbnailHeight = 210;

 private:
  friend class ThumbnailTagHandler;
  void onLink(wxHtmlLinkEvent& event);

  std::function<void(std::size_t)> m_OnPicture;
  std::vector<wxBitmap> m_Thumbnails;
  std::vector<std::string> m_Captions;
  std::vector<ThumbnailCell*> m_Cells;  // owned by the page, remade with it
};
