/*
 * Shows a progress strip in a window while R runs, fed by a file that is polled instead of by
 * messages from R. The owner calls update() repeatedly; the first call after the delay builds the
 * strip through show(), and later ones read the count file and set the bar, the text and perhaps
 * the cluster offer. The first count seen is kept with its time, and the pace and the time left
 * are worked out from that pair. Once cancel() has set m_Cancelling, update() no longer touches
 * the texts. The destructor removes the strip and gives the window back the size it had before.
 */
#include "results/RunProgress.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <fstream>
#include <sstream>

#include "app/CommandIds.h"
#include "app/WindowLayout.h"
#include "app/WxText.h"
#include "data/Txt.h"
#include "rrun/ClusterFolder.h"

namespace {

constexpr std::chrono::milliseconds kReadEvery{200};
// Both in DIPs, and used only when the strip is placed by hand because there is no sizer.
constexpr int kStripHeight = 34;
constexpr int kMargin = 50;

std::string withThousands(unsigned number) {
  std::string digits = std::to_string(number);
  // Works from the right, so an inserted comma never shifts a position still to come: 1234567 gets
  // its first comma at 4 and its second at 1, giving 1,234,567. Three digits or fewer start at 0
  // or below and stay as they are.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

std::string runningText(unsigned iComparison, bool counted) {
  if (counted) return "Bootstrap done; R is finishing comparison " + std::to_string(iComparison) + "...";
  return "R is running comparison " + std::to_string(iComparison) + "...";
}

const char* const kCancellingText = "Cancelling: ending R and its workers...";

}  // namespace

const char* const RunProgress::kCancelledCaption = "Comparison cancelled";

std::string RunProgress::cancelledText(unsigned iComparison) {
  std::ostringstream text;
  text << "Comparison " << iComparison << " was cancelled: R and every worker it had started were ended."
       << Txt::endl
       << "No comparison result was produced. Files R had written before it was ended (the script, the "
          "transcript and perhaps a model's summary and plots) stay beside the data file."
       << Txt::endl;
  return text.str();
}

const char* const RunProgress::kCloseCaption = "Comparison running";

std::string RunProgress::closeQuestion(unsigned iComparison) {
  std::ostringstream text;
  text << "R is still running comparison " << iComparison << "." << Txt::endl
       << Txt::endl
       << "Cancel the comparison and close the window? R and every worker it started are then ended, and no "
          "comparison result is produced."
       << Txt::endl
       << "Choose No to let the comparison run to its end." << Txt::endl;
  return text.str();
}

std::string RunProgress::startingText(unsigned total) {
  return "Bootstrap: starting " + withThousands(total) + " simulations...";
}

std::string RunProgress::countText(unsigned done, unsigned total) {
  return "Bootstrap: " + withThousands(done) + " of " + withThousands(total) + " simulations";
}

std::optional<std::chrono::seconds> RunProgress::timeLeft(unsigned firstDone,
                                                          std::chrono::steady_clock::duration since,
                                                          unsigned done, unsigned total) {
  // The first test also keeps the division below from dividing by zero, and the last keeps the
  // unsigned total - done from wrapping.
  if (done <= firstDone || since < kPaceOver || done > total) return std::nullopt;
  // With 20 done when first seen and 120 done 50 seconds later, one simulation takes 0.5 s; of
  // 1000, 880 are left, so the result is 440 s. Simulations done before the first look do not
  // count towards the pace.
  const double secondsEach = std::chrono::duration<double>(since).count() / (done - firstDone);
  return std::chrono::seconds(static_cast<long long>(secondsEach * (total - done) + 0.5));
}

std::string RunProgress::timeLeftText(std::chrono::seconds left) {
  // Rounded to the nearest minute: 7500 s becomes 125 minutes, shown as "2 hours 5 minutes". Whole
  // hours leave the minutes out, and less than half a minute reads "0 minutes".
  const long long minutes = (left.count() + 30) / 60;
  std::string time =
      minutes >= 60 ? std::to_string(minutes / 60) + (minutes >= 120 ? " hours" : " hour") : "";
  if (minutes % 60 != 0 || minutes < 60)
    time += (time.empty() ? "" : " ") + std::to_string(minutes % 60) +
            (minutes % 60 == 1 ? " minute" : " minutes");
  return "About " + time + " left on this computer; a cluster shares the simulations out among many:";
}

std::optional<std::pair<unsigned, unsigned>> RunProgress::readCount(const std::string& progressFile) {
  std::ifstream in(progressFile);
  // Signed and wider than the result, so that a negative number in the file is seen and refused
  // instead of wrapping to a large count. A missing file or one with a single number also gives
  // nothing.
  long long done = -1, total = -1;
  if (!(in >> done >> total) || done < 0 || total <= 0 || done > total) return std::nullopt;
  return std::make_pair(static_cast<unsigned>(done), static_cast<unsigned>(total));
}

RunProgress::RunProgress(wxWindow* parent, wxSizer* sizer, std::string progressFile, unsigned iComparison,
                         std::function<void()> onCancel, std::function<bool()> onCluster)
    : m_Parent(parent),
      m_Sizer(sizer),
      m_ProgressFile(std::move(progressFile)),
      m_IComparison(iComparison),
      m_OnCancel(std::move(onCancel)),
      m_OnCluster(std::move(onCluster)) {}

RunProgress::~RunProgress() {
  // A run that ended before the strip was due has changed nothing in the window.
  if (!m_Strip) return;
  m_Strip->Destroy();
  if (!m_Sizer) return;
  wxWindow* window = wxGetTopLevelParent(m_Parent);
  // The old minimum goes back first, since a larger one could stop the window from shrinking to
  // its old size.
  window->SetMinClientSize(m_MinClientBefore);
  window->SetClientSize(m_ClientBefore);
  m_Parent->Layout();
}

// The window grows, while the strip is shown, by what the strip needs below
// its other controls; it gets its size back when the strip goes.
void RunProgress::growWindowForStrip() {
  wxWindow* window = wxGetTopLevelParent(m_Parent);
  // Both sizes are taken before the window grows, because the destructor restores them.
  m_ClientBefore = window->GetClientSize();
  m_MinClientBefore = window->GetMinClientSize();
  growWindowToFit();
}

// Kept apart from growWindowForStrip() because the cluster offer grows the window a second time,
// and the sizes saved before the strip must not be overwritten then.
void RunProgress::growWindowToFit() {
  wxSizer* whole = m_Parent->GetSizer() ? m_Parent->GetSizer() : m_Sizer;
  WindowLayout::growClientTo(wxGetTopLevelParent(m_Parent), whole->GetMinSize());
}

bool RunProgress::holds(const wxObject* object) const {
  // Climbs from the object through its parents, so the buttons inside the strip count too. An
  // object that is no window, or a strip not yet shown, gives false.
  for (auto* window = dynamic_cast<const wxWindow*>(object); m_Strip && window; window = window->GetParent())
    if (window == m_Strip) return true;
  return false;
}

void RunProgress::update() {
  const auto now = std::chrono::steady_clock::now();
  if (!m_Strip) {
    if (now - m_Start < kShowAfter) return;
    show();
  }
  // Keeps the cancelling text from being replaced by a count still in the file.
  if (m_Cancelling) return;
  if (now - m_LastRead < kReadEvery) return;
  m_LastRead = now;
  if (const auto count = readCount(m_ProgressFile)) {
    m_Counted = true;
    // Until the first simulation is counted the bar pulses: a bar standing
    // at 0 looks like a run that does not move.
    if (!m_FirstCount) m_FirstCount = std::make_pair(count->first, now);
    // The pair above is stored even for a count of 0, so the pace then includes the wait for the
    // first simulation.
    if (count->first == 0) {
      m_Bar->Pulse();
      m_Text->SetLabel(narrowToWx(startingText(count->second)));
      return;
    }
    // The gauge is created with a range of 100; the file's total replaces it once and is then left
    // alone while it stays the same.
    if (m_Bar->GetRange() != static_cast<int>(count->second))
      m_Bar->SetRange(static_cast<int>(count->second));
    m_Bar->SetValue(static_cast<int>(count->first));
    m_Text->SetLabel(narrowToWx(countText(count->first, count->second)));
    offerClusterIfLong(*count, now);
  } else {
    // No readable count: either the bootstrap has not begun or its file is gone. m_Counted tells
    // the two apart and chooses the text.
    m_Bar->Pulse();
    m_Text->SetLabel(narrowToWx(runningText(m_IComparison, m_Counted)));
  }
}

void RunProgress::show() {
  m_Strip = new wxPanel(m_Parent, wxID_ANY);
  m_Bar = new wxGauge(m_Strip, CommandId::RunProgressBar, 100, wxDefaultPosition,
                      m_Parent->FromDIP(wxSize(200, -1)));
  m_Text =
      new wxStaticText(m_Strip, CommandId::RunProgressText, narrowToWx(runningText(m_IComparison, false)));
  m_Cancel = new wxButton(m_Strip, CommandId::RunCancel, "Cancel");
  m_Cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(m_Bar, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
  row->Add(m_Text, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
  row->Add(m_Cancel, 0, wxALIGN_CENTER_VERTICAL);
  auto* rows = new wxBoxSizer(wxVERTICAL);
  rows->Add(row, 0, wxEXPAND);
  if (m_OnCluster) {
    m_TimeLeft = new wxStaticText(m_Strip, CommandId::RunTimeLeft, wxEmptyString);
    m_Cluster = new wxButton(m_Strip, CommandId::RunCluster, ClusterFolder::kCommandLabel);
    m_Cluster->SetToolTip(ClusterFolder::kCommandHelp);
    m_Cluster->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { chooseCluster(); });
    m_OfferRow = new wxBoxSizer(wxHORIZONTAL);
    m_OfferRow->Add(m_TimeLeft, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    m_OfferRow->Add(m_Cluster, 0, wxALIGN_CENTER_VERTICAL);
    rows->Add(m_OfferRow, 0, wxEXPAND | wxTOP, m_Parent->FromDIP(4));
    // A hidden row takes no room in the sizer, so the strip stays one row high until the offer is
    // made.
    rows->Hide(m_OfferRow);
  }
  m_Strip->SetSizer(rows);
  if (m_Sizer) {
    m_Sizer->Add(m_Strip, 0, wxEXPAND | wxALL, m_Parent->FromDIP(5));
    // The strip has to be in the sizer by now, because the growth is measured from the sizer's
    // minimum size.
    growWindowForStrip();
    m_Parent->Layout();
  } else {
    // Below the formulas, across the window.
    const wxSize client = m_Parent->GetClientSize();
    const int height = m_Parent->FromDIP(kStripHeight), margin = m_Parent->FromDIP(kMargin);
    // In a client area of 800 by 600 at 100% scaling the strip starts at x 50 and y 560 (600 - 34
    // - 6) and is 700 wide.
    m_Strip->SetSize(margin, client.y - height - m_Parent->FromDIP(6), client.x - 2 * margin, height);
    m_Strip->Layout();
  }
  m_Bar->Pulse();
  m_Strip->Show();
}

// Offered once, when the time left is long; the line then says how long.
void RunProgress::offerClusterIfLong(const std::pair<unsigned, unsigned>& count,
                                     std::chrono::steady_clock::time_point now) {
  if (!m_Cluster || !m_FirstCount) return;
  const auto left = timeLeft(m_FirstCount->first, now - m_FirstCount->second, count.first, count.second);
  // The threshold counts only for making the offer. Once made, the line keeps following the time
  // left, even below ten minutes.
  if (!left || (!m_ClusterOffered && *left <= kOfferClusterOver)) return;
  m_TimeLeft->SetLabel(narrowToWx(timeLeftText(*left)));
  if (m_ClusterOffered) return;
  m_ClusterOffered = true;
  m_Strip->GetSizer()->Show(m_OfferRow);
  if (m_Sizer) {
    growWindowToFit();
    m_Parent->Layout();
  } else {
    // Without a sizer the strip gets taller by hand and moves up, so its lower edge stays 6 DIPs
    // above the window's.
    m_Strip->SetSize(m_Strip->GetSize().x, m_Strip->GetBestSize().y);
    m_Strip->Move(m_Strip->GetPosition().x,
                  m_Parent->GetClientSize().y - m_Strip->GetSize().y - m_Parent->FromDIP(6));
  }
  m_Strip->Layout();
}

void RunProgress::chooseCluster() {
  if (m_Cancelling || !m_OnCluster) return;
  // When the callback returns false the button stays enabled, and the user can choose the cluster
  // again.
  if (m_OnCluster()) m_Cluster->Disable();
}

void RunProgress::cancel() {
  if (m_Cancelling) return;
  // Set before the callback runs, so a second press, or an update() during it, does nothing more.
  m_Cancelling = true;
  m_Cancel->Disable();
  m_Text->SetLabel(kCancellingText);
  // Repaints at once, so that the text is visible even if the callback keeps the event loop
  // waiting.
  m_Strip->Update();
  if (m_OnCancel) m_OnCancel();
}
