#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Runs this test program once more as a process of its own.
namespace TestProcess {
using Variables = std::vector<std::pair<std::string, std::string>>;

// Starts this program with `arguments`, the variables `added` set in its
// environment beside this process's own, and waits for it: its exit status,
// or none when it could not be started or did not exit by itself. The
// second program runs the tests its arguments name whatever share of the
// tests (GoogleTest's shard) this one runs.
std::optional<int> runThisProgram(const std::vector<std::string>& arguments, const Variables& added);
}  // namespace TestProcess
