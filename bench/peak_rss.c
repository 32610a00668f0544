/* Runs a program and prints its peak resident memory and its peak anonymous
 * memory in KiB, on one line:
 *
 *   peak_rss <output_file> <program> [arguments...]
 *   -> <peak resident KiB> <peak anonymous KiB>
 *
 * The resident figure is the kernel's account for the child (getrusage's
 * ru_maxrss of the waited-for children; this wrapper has only the one): the
 * figure a job scheduler that counts resident memory sees. It counts the
 * pages of files the program has mapped, which are the page cache's, shared
 * with every other reader. The anonymous figure is the program's own memory
 * (heap, stack, private data), the RssAnon of /proc/<pid>/status, which the
 * kernel keeps no peak of: this wrapper samples it every millisecond while
 * the program runs, so a peak shorter than that can be missed. Both need no
 * outside tool.
 *
 * The program's standard output goes to <output_file>; its standard error is
 * inherited. Exits with the program's exit status, or 127 when it could not
 * be run. The resident figure is never below this wrapper's own footprint
 * (about one MiB): the spawned child starts on the wrapper's memory before
 * its exec.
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
#include <time.h>
#include <unistd.h>

enum { EXIT_USAGE = 2, EXIT_NOT_RUN = 127, OUTPUT_MODE = 0644 };
enum { PATH_BYTES = 64, LINE_BYTES = 256 };
static const long SAMPLE_NANOSECONDS = 1000000L;

/* Returns the RssAnon of process `pid` in KiB, or -1 when it cannot be read
 * (the process has ended, or the kernel does not give it). */
static long anonymous_kib(pid_t pid) {
  char path[PATH_BYTES];
  char line[LINE_BYTES];
  long kib = -1;
  FILE* status;
  (void)snprintf(path, sizeof path, "/proc/%ld/status", (long)pid);
  status = fopen(path, "r");
  if (status == NULL) return -1;
  while (fgets(line, sizeof line, status) != NULL) {
    if (sscanf(line, "RssAnon: %ld kB", &kib) == 1) break;
  }
  (void)fclose(status);
  return kib;
}

int main(int argc, char** argv) {
  posix_spawn_file_actions_t actions;
  struct rusage usage;
  const struct timespec sample = {0, SAMPLE_NANOSECONDS};
  long anonymous_peak = 0;
  pid_t pid;
  pid_t waited;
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
  /* Sampled until the program has ended; the last sample before its exit
   * still sees its memory, which goes only as it exits. */
  while ((waited = waitpid(pid, &status, WNOHANG)) == 0) {
    const long kib = anonymous_kib(pid);
    if (kib > anonymous_peak) anonymous_peak = kib;
    (void)nanosleep(&sample, NULL);
  }
  if (waited < 0 || getrusage(RUSAGE_CHILDREN, &usage) != 0) {
    perror("peak_rss: waiting for the program");
    return EXIT_NOT_RUN;
  }
  if (printf("%ld %ld\n", usage.ru_maxrss, anonymous_peak) < 0)
    return EXIT_NOT_RUN;
  return WIFEXITED(status) ? WEXITSTATUS(status) : EXIT_NOT_RUN;
}
