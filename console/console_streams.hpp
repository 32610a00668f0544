#ifndef TERRAIN_CONSOLE_CONSOLE_STREAMS_HPP_
#define TERRAIN_CONSOLE_CONSOLE_STREAMS_HPP_

#include <string>
#include <string_view>

#include "posix/output_buffer.hpp"

namespace terrain {

// The standard output and standard error of one program run. Standard output
// is buffered and written in blocks; everything it holds is written out
// before any message goes to standard error, so that on one stream (a
// terminal, `2>&1`) each message stands after the output it is about. The
// run ends with finish(), which checks standard output once more, as a
// write error found only when it is closed is still a lost output.
class ConsoleStreams {
 public:
  // Writes to the process's standard output and standard error; `program`
  // ("landcover_lookup", "tile_batch") names the program in its messages.
  explicit ConsoleStreams(std::string_view program);
  ConsoleStreams(const ConsoleStreams&) = delete;
  ConsoleStreams& operator=(const ConsoleStreams&) = delete;

  // Returns the buffer of standard output, which the run appends its output
  // to; it is written out in large blocks, by its own flush() and by
  // finish().
  posix::OutputBuffer& out() { return out_; }

  // Returns `message` with the program's name before it:
  // "landcover_lookup: <message>".
  std::string named(std::string_view message) const;

  // Writes out standard output, then `text` as it is on standard error.
  // Returns false, writing nothing more, when standard output could not be
  // written: the run is ending with that failure, which finish() reports. A
  // message that cannot be written is let go: the exit status still tells.
  bool printError(std::string_view text);

  // Writes `text` as it is on standard error without looking at standard
  // output: for a run that is failing already.
  static void printErrorNow(std::string_view text);

  // Writes out standard output and closes it, the first time it is called.
  // Returns `status` when all of the output was written; otherwise
  // `failureStatus`, having said "<program>: cannot write standard output:
  // <reason>" on standard error the first time.
  int finish(int status, int failureStatus);

  // Returns the message finish() gives for the error number `error`:
  // "<program>: cannot write standard output: <reason>" and a line end.
  std::string cannotWrite(int error) const;

 private:
  std::string program_;
  posix::OutputBuffer out_;
  bool finished_ = false;
  int lostError_ = 0;  // why standard output was lost, found by finish()
};

}  // namespace terrain

#endif  // TERRAIN_CONSOLE_CONSOLE_STREAMS_HPP_
