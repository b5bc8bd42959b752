/* The floor a rewrite is measured against: the least work a command that
 * shuffles a WAD's binary maps in place must do. */
#ifndef MORVANE_BENCH_FLOOR_H
#define MORVANE_BENCH_FLOOR_H

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the directory of the WAD at `path` once; for each THINGS lump reads
 * its records, looks every type up in a 16 KiB table as the game judge does,
 * and writes the records back in 64 KiB blocks; ends with fdatasync. Returns
 * the things seen, or -1 with errno set. */
long long RewriteFloor(const char* path);

#ifdef __cplusplus
}
#endif

#endif
