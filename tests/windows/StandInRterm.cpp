// A test-only Rterm.exe for the Windows build's tests under Wine: a Windows
// program under Wine gets no usable Linux child from CreateProcess (no
// handle, no exit status, standard streams on /dev/null), so this stand-in,
// started by the Windows runner like R's own Rterm.exe, runs the Linux R
// through Wine's __wine_unix_spawnvp and bash. R's standard input, output
// and error travel over three loopback sockets that bash opens
// (/dev/tcp; bash, because dash refuses descriptors above 9) and that the
// stand-in relays to and from its own standard handles. It exits with R's
// exit status. R runs in a folder whose entries "C:", "c:", "Z:" ... link to
// Wine's drives, so the Windows paths of the script ("C:/users/...") name
// the same files for the Linux R.
//   PELVOX_LINUX_R  the Linux R to run (default: R on the search path)
// Lines NAME=VALUE of a file Rterm.environment beside the stand-in go to R's
// environment after the R_* variables, so that a test can make an R folder
// of its own, such as one whose R finds no package libraries.
// Winsock before windows.h, which would bring the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>
// (after Winsock)
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using SpawnFunction = int(__cdecl*)(char* const argv[], int wait);

std::atomic<bool> rEnded{false};
// What went wrong in the relay, if anything, for the note the stand-in adds
// to R's error output: a failed run without any output then says why.
std::atomic<bool> outputConnected{false};
std::atomic<int> outputError{0};

// The bash program that connects the three sockets, links the drives and
// runs R with the stand-in's arguments; $1 $2 $3 are the ports, $4 is
// "merged" when standard output and error are one file (one socket then),
// $5 the number of R_* variables of the Windows environment that follow
// (NAME=VALUE), which R gets as Rterm.exe would.
const char* const kBashProgram = R"bash(
exec 3<>"/dev/tcp/127.0.0.1/$1" 4<>"/dev/tcp/127.0.0.1/$2" || exit 127
if [ "$4" = merged ]; then exec 5>&4; else exec 5<>"/dev/tcp/127.0.0.1/$3" || exit 127; fi
count=$5
shift 5
while [ "$count" -gt 0 ]; do export "$1"; shift; count=$((count - 1)); done
drives=${WINEPREFIX:-$HOME/.wine}/dosdevices
links=$(mktemp -d) || { echo "stand-in Rterm: no folder for the drive links" >&5; exit 127; }
for drive in "$drives"/?:; do
  [ -e "$drive" ] || continue
  name=${drive##*/}
  target=$(readlink -f "$drive")
  ln -s "$target" "$links/${name,,}"
  ln -s "$target" "$links/${name^^}" 2>/dev/null
done
[ -n "${LANG:-}${LC_ALL:-}" ] || export LANG=C.UTF-8
cd "$links" || { echo "stand-in Rterm: cannot enter $links" >&5; exit 127; }
"${PELVOX_LINUX_R:-R}" "$@" <&3 >&4 2>&5 3<&- 4>&- 5>&-
status=$?
# Past its own output: the Wine process's error output, the test's report.
[ "$status" -le 128 ] || echo "stand-in Rterm: R ended by signal $((status - 128))" >&2
cd / && rm -rf "$links"
exit $status
)bash";

SOCKET listenOnLoopback(int& port) {
  const SOCKET listening = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  if (listening == INVALID_SOCKET || bind(listening, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listening, 1) != 0 || getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return INVALID_SOCKET;
  port = ntohs(address.sin_port);
  return listening;
}

// Waits for bash to connect; gives up once R has ended without connecting.
SOCKET acceptWhileRRuns(SOCKET listening) {
  for (;;) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(listening, &ready);
    timeval tenth{0, 100 * 1000};
    const bool ended = rEnded.load();
    if (select(0, &ready, nullptr, nullptr, &tenth) > 0) return accept(listening, nullptr, nullptr);
    if (ended) return INVALID_SOCKET;
  }
}

void feedInput(SOCKET listening, HANDLE from) {
  const SOCKET to = acceptWhileRRuns(listening);
  if (to == INVALID_SOCKET) return;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0)
    if (send(to, buffer, static_cast<int>(got), 0) != static_cast<int>(got)) break;
  shutdown(to, SD_SEND);
  closesocket(to);
}

void copyOutput(SOCKET listening, HANDLE to) {
  const SOCKET from = acceptWhileRRuns(listening);
  if (from == INVALID_SOCKET) return;
  outputConnected = true;
  char buffer[65536];
  int got = 0;
  while ((got = recv(from, buffer, sizeof buffer, 0)) > 0) {
    DWORD written = 0;
    WriteFile(to, buffer, static_cast<DWORD>(got), &written, nullptr);
  }
  if (got < 0) outputError = WSAGetLastError();
  closesocket(from);
}

void say(HANDLE to, const std::string& text) {
  const std::string line = "stand-in Rterm: " + text + "\n";
  DWORD written = 0;
  WriteFile(to, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Why a run failed when the cause lies in the stand-in's own relay rather
// than in R, so that a test's report of a failed run shows it.
void sayWhatFailed(HANDLE err, int status) {
  if (status < 0)
    say(err, "could not start bash");
  else if (!outputConnected)
    say(err, "R's output never connected; bash ended with status " + std::to_string(status));
  else if (outputError)
    say(err, "R's output broke off with socket error " + std::to_string(outputError.load()));
}

bool sameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// The R_* entries of this program's Windows environment, in UTF-8 (the
// Linux R's own environment comes from the Wine process's start).
std::vector<std::string> windowsRVariables() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; entry && *entry; entry += wcslen(entry) + 1) {
    if (wcsncmp(entry, L"R_", 2) != 0) continue;
    const int size = WideCharToMultiByte(CP_UTF8, 0, entry, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, entry, -1, text.data(), size, nullptr, nullptr);
    text.resize(text.size() - 1);
    entries.push_back(text);
  }
  if (block) FreeEnvironmentStringsW(block);
  return entries;
}

// The lines NAME=VALUE of Rterm.environment beside this program, if any.
std::vector<std::string> ownFolderVariables() {
  std::vector<wchar_t> program(32768);
  const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  std::wstring path(program.data(), length);
  path = path.substr(0, path.find_last_of(L'\\') + 1) + L"Rterm.environment";
  std::vector<std::string> entries;
  std::ifstream in{std::filesystem::path(path)};
  for (std::string line; std::getline(in, line);)
    if (line.find('=') != std::string::npos) entries.push_back(line);
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  const auto spawn = reinterpret_cast<SpawnFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
  if (!spawn) {
    std::fputs("The stand-in Rterm runs only under Wine.\n", stderr);
    return 127;
  }
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    say(err, "Winsock did not start");
    return 127;
  }
  const bool merged = out == err || sameFile(out, err);
  int ports[3] = {0, 0, 0};
  SOCKET listening[3];
  for (int i = 0; i < 3; ++i)
    if ((listening[i] = listenOnLoopback(ports[i])) == INVALID_SOCKET) {
      say(err, "no loopback socket to listen on (socket error " + std::to_string(WSAGetLastError()) + ")");
      return 127;
    }

  std::vector<std::string> words = {"/bin/bash",
                                    "-c",
                                    kBashProgram,
                                    "stand-in-Rterm",
                                    std::to_string(ports[0]),
                                    std::to_string(ports[1]),
                                    std::to_string(ports[2]),
                                    merged ? "merged" : "separate"};
  std::vector<std::string> rVariables = windowsRVariables();
  for (const std::string& entry : ownFolderVariables()) rVariables.push_back(entry);
  words.push_back(std::to_string(rVariables.size()));
  words.insert(words.end(), rVariables.begin(), rVariables.end());
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  std::vector<char*> spawnArgv;
  for (std::string& word : words) spawnArgv.push_back(word.data());
  spawnArgv.push_back(nullptr);

  std::thread input(feedInput, listening[0], in);
  std::thread output(copyOutput, listening[1], out);
  std::thread error;
  if (!merged) error = std::thread(copyOutput, listening[2], err);
  const int status = spawn(spawnArgv.data(), 1);
  rEnded = true;
  output.join();
  if (error.joinable()) error.join();
  // R may end without reading all of its input; the input's thread may
  // still wait on it and ends with the process.
  input.detach();
  if (status != 0) sayWhatFailed(err, status);
  std::fflush(nullptr);
  CloseHandle(out);
  if (err != out) CloseHandle(err);
  ExitProcess(status >= 0 && status < 256 ? static_cast<UINT>(status) : 127u);
}
