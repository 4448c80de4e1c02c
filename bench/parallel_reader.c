/* The least a parallel scan of slow storage can cost: one thread lists the tree (folders kept
 * open, the types the listing gives, no stat), then THREADS threads open each regular file
 * within its folder, read its first 1,084 bytes and close it, taking the files one at a time
 * from a shared counter. Prints how many files it read.
 *
 *   parallel_reader THREADS TREE
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct file {
    int folder;
    char *name;
};

static struct file *files;
static size_t count, room;
static atomic_size_t next_file;
static atomic_size_t files_read;

static int list(int folder) {
    DIR *listing = fdopendir(dup(folder));
    if (listing == NULL) return 1;
    for (struct dirent *entry; (entry = readdir(listing)) != NULL;) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        if (entry->d_type == DT_DIR) {
            int inner = openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (inner >= 0 && list(inner) != 0) return 1;
        } else if (entry->d_type == DT_REG) {
            if (count == room) {
                room = room == 0 ? 1024 : 2 * room;
                files = realloc(files, room * sizeof *files);
                if (files == NULL) return 1;
            }
            files[count++] = (struct file){folder, strdup(entry->d_name)};
        }
    }
    closedir(listing);
    return 0;
}

static void *read_files(void *unused) {
    (void)unused;
    char buffer[1084];
    for (size_t i; (i = atomic_fetch_add(&next_file, 1)) < count;) {
        int fd = openat(files[i].folder, files[i].name, O_RDONLY | O_NOFOLLOW);
        if (fd < 0) continue;
        if (read(fd, buffer, sizeof buffer) >= 0) atomic_fetch_add(&files_read, 1);
        close(fd);
    }
    return NULL;
}

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    int threads = atoi(argv[1]);
    int root = open(argv[2], O_RDONLY | O_DIRECTORY);
    if (threads < 1 || root < 0 || list(root) != 0) return 1;
    pthread_t *workers = calloc((size_t)threads, sizeof *workers);
    for (int i = 0; i < threads; ++i) pthread_create(&workers[i], NULL, read_files, NULL);
    for (int i = 0; i < threads; ++i) pthread_join(workers[i], NULL);
    printf("%zu files\n", (size_t)files_read);
    return 0;
}
