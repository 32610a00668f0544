#include "tests/support/pseudo_terminal.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace terrain::testing_support {
namespace {

[[noreturn]] void abortTests(const char* what) {
  std::cerr << what << ": " << std::strerror(errno) << std::endl;
  std::abort();
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  controller_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (controller_ < 0 || ::grantpt(controller_) != 0 ||
      ::unlockpt(controller_) != 0) {
    abortTests("cannot open a pseudo-terminal");
  }
  const char* name = ::ptsname(controller_);
  if (name == nullptr) abortTests("cannot name a pseudo-terminal");
  path_ = name;
  ::fcntl(controller_, F_SETFL, O_NONBLOCK);
  terminal_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal_ < 0) abortTests("cannot open a pseudo-terminal");
}

PseudoTerminal::~PseudoTerminal() {
  ::close(terminal_);
  ::close(controller_);
}

void PseudoTerminal::type(std::string_view keys) const {
  while (!keys.empty()) {
    const ssize_t written = ::write(controller_, keys.data(), keys.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) abortTests("cannot type at a pseudo-terminal");
    keys.remove_prefix(static_cast<std::size_t>(written));
  }
}

const std::string& PseudoTerminal::output() {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(controller_, buffer, sizeof buffer);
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
  std::vector<std::string> lines(1);
  std::size_t row = 0;
  std::size_t column = 0;
  for (const char c : output) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      ++row;
      if (row == lines.size()) lines.emplace_back();
    } else {
      std::string& line = lines[row];
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  for (std::string& line : lines) {
    line.erase(line.find_last_not_of(' ') + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace terrain::testing_support
