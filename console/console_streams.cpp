#include "console/console_streams.hpp"

#include <unistd.h>

#include <cstring>

#include "posix/standard_streams.hpp"
#include "posix/write_all.hpp"
#include "text/fill.hpp"

namespace terrain {
namespace {

constexpr std::string_view kNamed = "%s: %s";
constexpr std::string_view kCannotWrite =
    "%s: cannot write standard output: %s\n";

}  // namespace

ConsoleStreams::ConsoleStreams(std::string_view program)
    : program_(program), out_(STDOUT_FILENO) {}

std::string ConsoleStreams::named(std::string_view message) const {
  return fill(kNamed, {program_, message});
}

bool ConsoleStreams::printError(std::string_view text) {
  if (!out_.flush()) return false;
  printErrorNow(text);
  return true;
}

void ConsoleStreams::printErrorNow(std::string_view text) {
  static_cast<void>(posix::writeAll(STDERR_FILENO, text));
}

std::string ConsoleStreams::cannotWrite(int error) const {
  return fill(kCannotWrite, {program_, std::strerror(error)});
}

int ConsoleStreams::finish(int status, int failureStatus) {
  if (!finished_) {
    finished_ = true;
    lostError_ = out_.flush() ? 0 : out_.error();
    // A file system may report a failed write only when the file is closed
    // (NFS, a quota): the output is not safe until then.
    if (lostError_ == 0) lostError_ = posix::closeStandardOutput();
    if (lostError_ != 0) printErrorNow(cannotWrite(lostError_));
  }
  return lostError_ == 0 ? status : failureStatus;
}

}  // namespace terrain
