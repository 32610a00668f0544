/* Drops a file's pages from the page cache, so that the next reader of it
 * reads it from the disk: the cold-cache rows of the benchmark. Needs no
 * privilege, unlike writing to /proc/sys/vm/drop_caches, and touches no
 * other file. Pages that another process has mapped and locked stay.
 *
 *   evict <file>
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { EXIT_FAILED = 1 };

int main(int argc, char** argv) {
  int fd;
  int error;
  if (argc != 2) {
    (void)fprintf(stderr, "Usage: %s <file>\n", argv[0]);
    return EXIT_FAILED;
  }
  fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[1]);
    return EXIT_FAILED;
  }
  /* Dirty pages are not dropped: written back first, they can be. */
  if (fdatasync(fd) != 0) perror(argv[1]);
  error = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  (void)close(fd);
  if (error != 0) {
    (void)fprintf(stderr, "%s: %s\n", argv[1], strerror(error));
    return EXIT_FAILED;
  }
  return 0;
}
