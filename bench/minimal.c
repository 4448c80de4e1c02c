/* The yardstick: the least a process of Modpeek's kind can do. It opens and reads the named
 * file five times, as Modpeek captures a header up to five times, and writes 2 KB. */
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv) {
    char header[128];
    char screen[2048];
    if (argc < 2) return 2;
    for (int capture = 0; capture < 5; ++capture) {
        int fd = open(argv[1], O_RDONLY);
        if (fd < 0) return 1;
        if (read(fd, header, sizeof header) < 0) return 1;
        close(fd);
    }
    memset(screen, ' ', sizeof screen);
    return write(STDOUT_FILENO, screen, sizeof screen) == (ssize_t)sizeof screen ? 0 : 1;
}
