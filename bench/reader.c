/* The yardstick of a collection of real-size modules: what reading every file whole costs. It
 * walks the tree with nftw, reads each regular file to its end in 64 KiB reads, and prints one
 * line a file. */
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <unistd.h>

static char buffer[64 * 1024];

static int visit(const char *path, const struct stat *status, int type, struct FTW *where) {
    (void)status;
    (void)where;
    if (type != FTW_F) return 0;
    int fd = open(path, O_RDONLY);
    if (fd < 0) return 0;
    long long total = 0;
    for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;) total += count;
    close(fd);
    printf("%s %lld\n", path, total);
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    return nftw(argv[1], visit, 64, FTW_PHYS) == 0 ? 0 : 1;
}
