#include "tile_batch/build_outcome.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <string_view>
#include <utility>

namespace terrain {
namespace {

// The signals a builder or a run may end by, with the names shells and
// kill(1) give them.
constexpr std::array<std::pair<int, std::string_view>, 30> kSignalNames = {{
    {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
    {SIGILL, "SIGILL"},       {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},
    {SIGBUS, "SIGBUS"},       {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"},
    {SIGUSR1, "SIGUSR1"},     {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
    {SIGPIPE, "SIGPIPE"},     {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
    {SIGCHLD, "SIGCHLD"},     {SIGCONT, "SIGCONT"}, {SIGSTOP, "SIGSTOP"},
    {SIGTSTP, "SIGTSTP"},     {SIGTTIN, "SIGTTIN"}, {SIGTTOU, "SIGTTOU"},
    {SIGURG, "SIGURG"},       {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
    {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGSYS, "SIGSYS"},
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#else
    {0, ""},
#endif
#ifdef SIGPOLL
    {SIGPOLL, "SIGPOLL"},
#else
    {0, ""},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#else
    {0, ""},
#endif
}};

}  // namespace

std::string signalName(int signal) {
  for (const auto& [number, name] : kSignalNames) {
    if (number == signal && number != 0) return std::string(name);
  }
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) {
    // Counted from the nearer end of the range, as kill -l names them.
    const int fromFirst = signal - SIGRTMIN;
    const int fromLast = SIGRTMAX - signal;
    if (fromFirst == 0) return "SIGRTMIN";
    if (fromLast == 0) return "SIGRTMAX";
    return fromFirst <= fromLast ? "SIGRTMIN+" + std::to_string(fromFirst)
                                 : "SIGRTMAX-" + std::to_string(fromLast);
  }
  return "signal " + std::to_string(signal);
}

std::string failureReason(const BuildOutcome& outcome) {
  if (!outcome.failure.empty() || !outcome.ran()) return outcome.failure;
  std::string reason =
      "its report holds no success line; " + builderEnding(*outcome.waitStatus);
  if (outcome.successCameLate) {
    reason +=
        "; the success line came only after the builder had ended, from a "
        "process it left behind, which never speaks for a tile: a builder "
        "that tees its output must wait for its tee before it exits";
  }
  return reason;
}

std::string builderEnding(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    return "builder exited with status " +
           std::to_string(WEXITSTATUS(waitStatus));
  }
  if (WIFSIGNALED(waitStatus)) {
    std::string text = "builder killed by " + signalName(WTERMSIG(waitStatus));
#ifdef WCOREDUMP
    if (WCOREDUMP(waitStatus)) text += " (core dumped)";
#endif
    return text;
  }
  return "builder ended with wait status " + std::to_string(waitStatus);
}

}  // namespace terrain
