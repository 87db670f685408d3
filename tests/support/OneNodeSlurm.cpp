/*
 * Brings up munged, slurmctld and slurmd in that order and takes them down in the reverse one. The
 * constructor remembers the caller's SLURM_CONF, then start() fills the temporary folder, points
 * SLURM_CONF at it and launches the daemons; one that fails leaves its message in m_Problem and
 * ends the start. Client commands go through run(), whose shell inherits the variable, so it must
 * name this cluster from before the first command until the last daemon is gone.
 */
#include "support/OneNodeSlurm.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/TestFiles.h"

namespace {

const char* const kNode = "pelvoxnode";

// A port on 127.0.0.1 that nothing listens on now.
int freePort() {
  // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. The
  // socket is closed again so that a daemon can bind the port; 0 is returned when either call
  // fails.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(s);
  return port;
}

std::string userName() {
  const passwd* user = getpwuid(getuid());
  return user ? user->pw_name : "root";
}

long memoryMegabytes() {
  std::ifstream in("/proc/meminfo");
  std::string name;
  // The first line of meminfo reads like "MemTotal: 16384000 kB", which gives 16000 here. The
  // division rounds down, so the node never claims more memory than that line states.
  long kilobytes = 0;
  in >> name >> kilobytes;
  return kilobytes / 1024;
}

// The CPUs this process may run on, as nproc counts them.
int processorsForThisProcess() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0)
    return static_cast<int>(std::thread::hardware_concurrency());
  return CPU_COUNT(&set);
}

// NodeName is not the host's name, so slurmd has to be started with -N and the same kNode to find
// its line here. With no accounting storage, MinJobAge is what keeps a finished job visible to
// clients for a while.
std::string slurmConf(const std::string& d, int controllerPort, int nodePort) {
  std::ostringstream conf;
  conf << "ClusterName=pelvoxtest\n"
       << "SlurmctldHost=localhost(127.0.0.1)\n"
       << "SlurmUser=" << userName() << "\nSlurmdUser=" << userName() << "\n"
       << "SlurmctldPort=" << controllerPort << "\nSlurmdPort=" << nodePort << "\n"
       << "AuthType=auth/munge\nCredType=cred/munge\nAuthInfo=socket=" << d << "/munge/munge.socket\n"
       << "StateSaveLocation=" << d << "/state\nSlurmdSpoolDir=" << d << "/spool\n"
       << "SlurmctldPidFile=" << d << "/slurmctld.pid\nSlurmdPidFile=" << d << "/slurmd.pid\n"
       << "SlurmctldLogFile=" << d << "/slurmctld.log\nSlurmdLogFile=" << d << "/slurmd.log\n"
       << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
       << "SelectType=select/cons_tres\nSelectTypeParameters=CR_CPU\nSchedulerType=sched/builtin\n"
       << "MpiDefault=none\nReturnToService=2\nSwitchType=switch/none\n"
       << "JobAcctGatherType=jobacct_gather/none\nAccountingStorageType=accounting_storage/none\n"
       << "MinJobAge=300\n"
       << "NodeName=" << kNode
       << " NodeAddr=127.0.0.1 NodeHostname=localhost CPUs=" << std::thread::hardware_concurrency()
       << " RealMemory=" << memoryMegabytes() << " State=UNKNOWN\n"
       << "PartitionName=test Nodes=" << kNode << " Default=YES MaxTime=INFINITE State=UP\n";
  return conf.str();
}

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A process that is gone, or a zombie no one reaps.
bool ended(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may itself hold parentheses, so the last one counts. In "412 (slurmd) Z 1" it
  // is at index 11 and the state at 13.
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

void endProcess(const std::string& pidFile) {
  std::ifstream in(pidFile);
  pid_t pid = 0;
  // A missing pid file means there is nothing to end. Pids of 1 and below are refused because
  // kill() takes 0 and negative numbers as whole groups of processes.
  if (!(in >> pid) || pid <= 1) return;
  kill(pid, SIGTERM);
  if (!waitUntil(
          "the end of process " + std::to_string(pid), [pid] { return ended(pid); },
          std::chrono::seconds(20)))
    kill(pid, SIGKILL);
}

}  // namespace

// The condition is tested before the clock, so one that already holds succeeds at once whatever
// the bound. A slow `holds` is not interrupted and can overrun it.
bool waitUntil(const std::string& what, const std::function<bool()>& holds, std::chrono::seconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > end) {
      std::fprintf(stderr, "Gave up waiting for %s\n", what.c_str());
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

OneNodeSlurm::OneNodeSlurm() : m_Folder(TestFiles::makeTempDir()) {
  // Copied before start() overwrites the variable; m_HadConf tells a variable that was unset from
  // one that was empty.
  if (const char* conf = std::getenv("SLURM_CONF")) {
    m_HadConf = true;
    m_ConfBefore = conf;
  }
  start();
}

OneNodeSlurm::~OneNodeSlurm() {
  // Has to come first: squeue and scancel still need this cluster's SLURM_CONF, and the pid files
  // are in the folder removed last.
  stopDaemons();
  if (m_HadConf)
    setenv("SLURM_CONF", m_ConfBefore.c_str(), 1);
  else
    unsetenv("SLURM_CONF");
  TestFiles::removeAll(m_Folder);
}

void OneNodeSlurm::start() {
  const std::string& d = m_Folder;
  for (const char* sub : {"/munge", "/state", "/spool"}) mkdir((d + sub).c_str(), 0700);
  const std::string key = d + "/munge/munge.key";
  run("head -c 1024 /dev/urandom > " + shellQuoted(key) + " && chmod 600 " + shellQuoted(key));
  TestFiles::writeFile(d + "/slurm.conf", slurmConf(d, freePort(), freePort()));
  setenv("SLURM_CONF", (d + "/slurm.conf").c_str(), 1);
  int status = 0;
  // munged goes first because both Slurm daemons authenticate through the socket that AuthInfo
  // names.
  const std::string munged = run("/usr/sbin/munged --force --key-file=" + shellQuoted(key) +
                                     " --socket=" + shellQuoted(d + "/munge/munge.socket") +
                                     " --pid-file=" + shellQuoted(d + "/munge/munged.pid") +
                                     " --seed-file=" + shellQuoted(d + "/munge/seed") +
                                     " --log-file=" + shellQuoted(d + "/munge/munged.log"),
                                 &status);
  if (status != 0) {
    m_Problem = "munged did not start: " + munged;
    return;
  }
  const std::string daemons =
      run("/usr/sbin/slurmctld -f " + shellQuoted(d + "/slurm.conf") + " && /usr/sbin/slurmd -f " +
              shellQuoted(d + "/slurm.conf") + " -N " + kNode,
          &status);
  if (status != 0) {
    m_Problem = "slurmctld or slurmd did not start: " + daemons;
    return;
  }
  // slurmd returning 0 does not yet mean that the node has registered. Output must begin with
  // "idle"; an error text from sinfo does not, so it only leads to another try.
  if (!waitUntil(
          "the node to take jobs", [this] { return run("sinfo -h -o %T").rfind("idle", 0) == 0; },
          std::chrono::seconds(30)))
    m_Problem = "the node did not come up: " + run("sinfo; tail -n 20 " + shellQuoted(d + "/slurmd.log"));
}

void OneNodeSlurm::stopDaemons() {
  // With no jobs listed, xargs -r runs no scancel. The jobs are given time to end while slurmd is
  // still there to end them, and munged goes last because the other two depend on it.
  run("squeue -h -o %i | xargs -r scancel");
  waitUntil(
      "the cancelled jobs to end", [this] { return idle(); }, std::chrono::seconds(20));
  endProcess(m_Folder + "/slurmd.pid");
  endProcess(m_Folder + "/slurmctld.pid");
  endProcess(m_Folder + "/munge/munged.pid");
}

std::string OneNodeSlurm::run(const std::string& command, int* status) const {
  std::string output;
  // The parentheses make 2>&1 cover the whole command, not just the last part of a list such as
  // "sinfo; tail".
  FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  const int ended = pclose(pipe);
  // A shell ended by a signal has no exit status and gives -1.
  if (status) *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  return output;
}

bool OneNodeSlurm::idle() const {
  int status = 0;
  const std::string jobs = run("squeue -h -o %i", &status);
  // A squeue that fails counts as not idle, since it says nothing about the jobs.
  return status == 0 && jobs.find_first_not_of(" \n") == std::string::npos;
}
