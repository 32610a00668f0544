/* Runs a program and prints its peak resident memory in KiB, as the kernel
 * accounts it for the child (getrusage's ru_maxrss of the waited-for
 * children; this wrapper has only the one), so the benchmark needs no
 * outside tool for the memory rows.
 *
 *   peak_rss <output_file> <program> [arguments...]
 *
 * The program's standard output goes to <output_file>; its standard error is
 * inherited. Exits with the program's exit status, or 127 when it could not
 * be run. The figure is never below this wrapper's own footprint (about one
 * MiB): the spawned child starts on the wrapper's memory before its exec.
 *
 * The program and its children are kept on the CPU the wrapper started on.
 * The kernel counts resident pages per CPU and reads the sum without the
 * CPUs' pending changes, so a process that moves between CPUs (as one that
 * waits for a child at every tile does) can show a peak up to a megabyte or
 * more above what it ever held; on one CPU the error stays within a few
 * pages. */
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

enum { EXIT_USAGE = 2, EXIT_NOT_RUN = 127, OUTPUT_MODE = 0644 };

int main(int argc, char** argv) {
  posix_spawn_file_actions_t actions;
  struct rusage usage;
  pid_t pid;
  int status = 0;
  int error;
  if (argc < 3) {
    (void)fprintf(stderr, "Usage: %s <output_file> <program> [arguments...]\n",
                  argv[0]);
    return EXIT_USAGE;
  }
  {
    cpu_set_t here;
    const int cpu = sched_getcpu();
    CPU_ZERO(&here);
    if (cpu >= 0) CPU_SET(cpu, &here);
    /* Unpinned, the figure is only less exact: go on either way. */
    if (cpu < 0 || sched_setaffinity(0, sizeof here, &here) != 0)
      perror("peak_rss: cannot stay on one CPU; the peak may be overstated");
  }
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, argv[1],
                                   O_WRONLY | O_CREAT | O_TRUNC, OUTPUT_MODE);
  error = posix_spawn(&pid, argv[2], &actions, NULL, argv + 2, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    (void)fprintf(stderr, "peak_rss: cannot run %s: %s\n", argv[2],
                  strerror(error));
    return EXIT_NOT_RUN;
  }
  if (waitpid(pid, &status, 0) < 0 || getrusage(RUSAGE_CHILDREN, &usage) != 0) {
    perror("peak_rss: waiting for the program");
    return EXIT_NOT_RUN;
  }
  if (printf("%ld\n", usage.ru_maxrss) < 0) return EXIT_NOT_RUN;
  return WIFEXITED(status) ? WEXITSTATUS(status) : EXIT_NOT_RUN;
}
