#pragma once

#include <wx/gdicmn.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class wxButton;
class wxGauge;
class wxObject;
class wxPanel;
class wxSizer;
class wxStaticText;
class wxWindow;

// The strip a window shows while R runs for longer than a moment: a bar with
// the bootstrap's simulations done out of the total (read from the progress
// file the script writes), pulsing until the first is done and while R does
// anything else, a line that
// says what R is doing, and Cancel. It appears only once the run has lasted
// kShowAfter, so a short run looks as if there were none; it goes with the
// object. When the bootstrap's pace says it has more than kOfferClusterOver
// left, the strip offers the bootstrap on a cluster (when it was given
// what to do then). Every text of a run's progress and of its cancelling is
// here.
class RunProgress {
 public:
  static constexpr std::chrono::milliseconds kShowAfter{2000};
  // The cluster is offered for a bootstrap with more than this left: less
  // is over before the folder is copied to a cluster, checked, submitted and
  // through the queue, which takes a person some minutes.
  static constexpr std::chrono::minutes kOfferClusterOver{10};
  // The pace is taken once the count has moved over at least this long.
  static constexpr std::chrono::seconds kPaceOver{5};

  // The strip goes on `parent`: into `sizer` when there is one, else below
  // the parent's other controls. `onCancel` is called when Cancel is pressed;
  // `onCluster`, when given, when the offered cluster is chosen (true when
  // the folder was written, and the offer goes).
  RunProgress(wxWindow* parent, wxSizer* sizer, std::string progressFile, unsigned iComparison,
              std::function<void()> onCancel, std::function<bool()> onCluster = {});
  ~RunProgress();
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;

  // Called over and over while R runs: shows the strip once it is due and
  // brings it up to date.
  void update();

  // Whether the object (a window that input goes to) is part of the strip.
  bool holds(const wxObject* object) const;

  // "done total" as the script writes it, or nothing.
  static std::optional<std::pair<unsigned, unsigned>> readCount(const std::string& progressFile);
  // "Bootstrap: 340 of 1,000 simulations".
  static std::string countText(unsigned done, unsigned total);
  // Before the first simulation is counted, while the bar pulses:
  // "Bootstrap: starting 1,000 simulations...".
  static std::string startingText(unsigned total);
  // The time the bootstrap has left at its pace since its count was first
  // seen (`firstDone`, `since` then); none before it has moved for kPaceOver.
  static std::optional<std::chrono::seconds> timeLeft(unsigned firstDone,
                                                      std::chrono::steady_clock::duration since,
                                                      unsigned done, unsigned total);
  // The line beside the offered cluster: "About 2 hours 5 minutes left on
  // this computer; a cluster shares the simulations out among many:".
  static std::string timeLeftText(std::chrono::seconds left);
  // The box after a cancelled run.
  static const char* const kCancelledCaption;
  static std::string cancelledText(unsigned iComparison);
  // The question when the window is closed while R runs: Yes cancels the
  // comparison and closes the window.
  static const char* const kCloseCaption;
  static std::string closeQuestion(unsigned iComparison);

 private:
  void show();
  void growWindowForStrip();
  void growWindowToFit();
  void cancel();
  void offerClusterIfLong(const std::pair<unsigned, unsigned>& count,
                          std::chrono::steady_clock::time_point now);
  void chooseCluster();

  wxWindow* m_Parent;  // not owned
  wxSizer* m_Sizer;    // not owned; may be null
  std::string m_ProgressFile;
  unsigned m_IComparison;
  std::function<void()> m_OnCancel;
  std::function<bool()> m_OnCluster;
  std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point m_LastRead{};
  bool m_Counted = false;  // a count was seen during this run
  bool m_Cancelling = false;
  std::optional<std::pair<unsigned, std::chrono::steady_clock::time_point>> m_FirstCount;
  bool m_ClusterOffered = false;
  wxSize m_ClientBefore, m_MinClientBefore;  // the window's, before the strip grew it
  wxPanel* m_Strip = nullptr;                // owned by m_Parent, destroyed with this object
  wxGauge* m_Bar = nullptr;
  wxStaticText* m_Text = nullptr;
  wxButton* m_Cancel = nullptr;
  wxSizer* m_OfferRow = nullptr;       // the time left and the cluster, shown when offered
  wxStaticText* m_TimeLeft = nullptr;  // owned by m_Strip
  wxButton* m_Cluster = nullptr;
};
