/* The yardstick of a collection scan: the least a single-threaded walk can do. It walks the
 * tree with nftw, opens each regular file, reads 128 bytes, closes it and prints one line. */
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <unistd.h>

static int visit(const char *path, const struct stat *status, int type, struct FTW *where) {
    char header[128];
    (void)status;
    (void)where;
    if (type != FTW_F) return 0;
    int fd = open(path, O_RDONLY);
    if (fd < 0) return 0;
    ssize_t count = read(fd, header, sizeof header);
    close(fd);
    printf("%s %zd\n", path, count);
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    return nftw(argv[1], visit, 64, FTW_PHYS) == 0 ? 0 : 1;
}
