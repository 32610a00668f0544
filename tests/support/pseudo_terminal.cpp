/*
 * Opens both ends of a pseudo-terminal, sends keys through the controller and gathers what
 * programs write to the terminal side. Reads append to one growing buffer, so a test can poll
 * output() and pass the whole of it to terminalScreen(), which replays the bytes from an empty
 * screen on each call.
 */
#include "tests/support/pseudo_terminal.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "posix/write_all.hpp"

namespace terrain::testing_support {
namespace {

[[noreturn]] void abortTests(const char* what) {
  std::cerr << what << ": " << std::strerror(errno) << std::endl;
  std::abort();
}

}  // namespace

PseudoTerminal::PseudoTerminal()
    : controller_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  if (!controller_.valid() || ::grantpt(controller_.get()) != 0 ||
      ::unlockpt(controller_.get()) != 0) {
    abortTests("cannot open a pseudo-terminal");
  }
  const char* name = ::ptsname(controller_.get());
  if (name == nullptr) abortTests("cannot name a pseudo-terminal");
  // Copied at once, since ptsname may reuse its buffer on a later call.
  path_ = name;
  ::fcntl(controller_.get(), F_SETFL, O_NONBLOCK);
  terminal_ =
      posix::Descriptor(::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!terminal_.valid()) abortTests("cannot open a pseudo-terminal");
}

void PseudoTerminal::type(std::string_view keys) const {
  errno = posix::writeAll(controller_.get(), keys);
  if (errno != 0) abortTests("cannot type at a pseudo-terminal");
}

void PseudoTerminal::hangUp() { controller_.close(); }

const std::string& PseudoTerminal::output() {
  char buffer[4096];
  for (;;) {
    // The controller is non-blocking, so a drained terminal fails with EAGAIN and ends the loop
    // instead of waiting.
    const ssize_t got = ::read(controller_.get(), buffer, sizeof buffer);
    if (got > 0) {
      output_.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return output_;
    }
  }
}

std::vector<std::string> terminalScreen(std::string_view output) {
  // Each row a list of cells, each cell one UTF-8 character's bytes.
  constexpr unsigned char kContinuationMask = 0xc0;
  constexpr unsigned char kContinuation = 0x80;
  std::vector<std::vector<std::string>> rows(1);
  std::size_t row = 0;
  std::size_t column = 0;
  for (const char c : output) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      // The column is kept: "ab\ncd" shows "ab", then "cd" indented by two blanks.
      ++row;
      if (row == rows.size()) rows.emplace_back();
    } else if ((static_cast<unsigned char>(c) & kContinuationMask) ==
                   kContinuation &&
               column > 0) {
      // For é, bytes c3 a9, c3 masks to c0 and starts a cell; a9 masks to 80 and joins it here.
      rows[row][column - 1] += c;
    } else {
      std::vector<std::string>& cells = rows[row];
      if (cells.size() <= column) cells.resize(column + 1, " ");
      cells[column++] = std::string(1, c);
    }
  }
  std::vector<std::string> lines;
  for (const std::vector<std::string>& cells : rows) {
    std::string line;
    for (const std::string& cell : cells) line += cell;
    // On a blank line the search gives npos, and npos + 1 wraps to 0, so everything is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace terrain::testing_support
