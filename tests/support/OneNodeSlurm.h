#pragma once
// A Slurm cluster of one node for a test, all of it its own: munged,
// slurmctld and slurmd (Debian's slurm-wlm) with their own key, slurm.conf,
// state and spool under a temporary folder, listening on 127.0.0.1 only on
// ports that were free, the node's CPUs those of this machine (nproc).
// Started without systemd; every client the test starts sees SLURM_CONF
// (set in this process's environment while the cluster lives), so nothing
// looks beyond the machine. The daemons are ended by their process ids.
// POSIX only.

#include <chrono>
#include <functional>
#include <string>

class OneNodeSlurm {
 public:
  // Starts the daemons and waits until the node takes jobs; started() tells
  // whether it came up, and why not (problem()).
  OneNodeSlurm();
  ~OneNodeSlurm();
  OneNodeSlurm(const OneNodeSlurm&) = delete;
  OneNodeSlurm& operator=(const OneNodeSlurm&) = delete;

  bool started() const { return m_Problem.empty(); }
  const std::string& problem() const { return m_Problem; }
  const std::string& folder() const { return m_Folder; }

  // What a shell command prints (standard output and error), run with this
  // cluster's SLURM_CONF; its exit status in `status` when given.
  std::string run(const std::string& command, int* status = nullptr) const;
  // Whether none of the cluster's jobs is pending or running.
  bool idle() const;

 private:
  void start();
  void stopDaemons();

  std::string m_Folder;
  std::string m_Problem;
  std::string m_ConfBefore;
  bool m_HadConf = false;
};

// Checks `holds` every tenth of a second until it is true or `bound` has
// passed; whether it holds. A bound reached is noted, naming `what`.
bool waitUntil(const std::string& what, const std::function<bool()>& holds, std::chrono::seconds bound);
