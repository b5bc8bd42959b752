/* The floor as a program of its own, to time beside morvane-cli:
 *   rewrite_floor FILE */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "floor.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: rewrite_floor FILE\n");
    return 2;
  }
  const long long things = RewriteFloor(argv[1]);
  if (things < 0) {
    fprintf(stderr, "rewrite_floor: %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  printf("%lld things\n", things);
  return 0;
}
