/* The yardstick of the scan with its module player: a plain loop that gives every file of a tree
 * to libopenmpt as the scan does, on as many threads as the machine has cores. Each thread takes
 * the next file of the list that nftw made, reads it whole, lets the library's probe look at its
 * first 1,084 bytes, loads it without decoding its samples where the probe takes it for a module,
 * and prints its path and its first song's length; files larger than 64 MiB are passed over.
 *   player_loader TREE */
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <ftw.h>
#include <libopenmpt/libopenmpt.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char **paths;
static size_t count, capacity, next;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static int listed(const char *path, const struct stat *status, int type, struct FTW *where) {
    (void)status;
    (void)where;
    if (type != FTW_F) return 0;
    if (count == capacity) {
        capacity = capacity ? capacity * 2 : 1024;
        paths = realloc(paths, capacity * sizeof *paths);
        if (!paths) exit(1);
    }
    paths[count++] = strdup(path);
    return 0;
}

static void play(const char *path) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) return;
    struct stat status;
    if (fstat(fd, &status) != 0 || status.st_size > 64 << 20) {
        close(fd);
        return;
    }
    size_t size = (size_t)status.st_size, have = 0;
    unsigned char *bytes = malloc(size ? size : 1);
    for (ssize_t got; have < size && (got = read(fd, bytes + have, size - have)) > 0;) have += (size_t)got;
    close(fd);
    int error = 0;
    const char *message = NULL;
    static const openmpt_module_initial_ctl ctls[] = {
        {"load.skip_samples", "1"}, {"load.skip_plugins", "1"}, {NULL, NULL}};
    double seconds = -1;
    size_t probed = have < 1084 ? have : 1084;
    if (have == size && openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, bytes, probed, size,
                                                  openmpt_log_func_silent, NULL, openmpt_error_func_ignore, NULL,
                                                  &error, &message) != OPENMPT_PROBE_FILE_HEADER_RESULT_FAILURE) {
        openmpt_module *module = openmpt_module_create_from_memory2(
            bytes, size, openmpt_log_func_silent, NULL, openmpt_error_func_ignore, NULL, &error, &message, ctls);
        if (module) {
            seconds = openmpt_module_get_duration_seconds(module);
            openmpt_module_destroy(module);
        }
    }
    free(bytes);
    pthread_mutex_lock(&lock);
    printf("%s %.3f\n", path, seconds);
    pthread_mutex_unlock(&lock);
}

static void *worker(void *unused) {
    (void)unused;
    for (;;) {
        pthread_mutex_lock(&lock);
        size_t mine = next++;
        pthread_mutex_unlock(&lock);
        if (mine >= count) return NULL;
        play(paths[mine]);
    }
}

int main(int argc, char **argv) {
    if (argc < 2 || nftw(argv[1], listed, 64, FTW_PHYS) != 0) return 2;
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores < 1) cores = 1;
    pthread_t threads[256];
    if (cores > 256) cores = 256;
    for (long i = 0; i < cores; ++i) pthread_create(&threads[i], NULL, worker, NULL);
    for (long i = 0; i < cores; ++i) pthread_join(threads[i], NULL);
    return 0;
}
