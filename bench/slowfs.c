/* A pass-through file system that answers like slow storage: every open() and read() waits a
 * fixed delay first, and so, where asked, does every lookup (each attribute request by name)
 * and every folder listing. It shows a folder read-only at the mount point, uncached, so that
 * every run of a scan reaches it.
 *
 *   slowfs --source=DIR --delay-us=N [--lookup-us=N] [--readdir-us=N] MOUNTPOINT [FUSE options]
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static struct settings {
    char *source;
    int delay_us;
    int lookup_us;
    int readdir_us;
} settings;

static int source_fd = -1;

static const struct fuse_opt options[] = {
    {"--source=%s", offsetof(struct settings, source), 0},
    {"--delay-us=%d", offsetof(struct settings, delay_us), 0},
    {"--lookup-us=%d", offsetof(struct settings, lookup_us), 0},
    {"--readdir-us=%d", offsetof(struct settings, readdir_us), 0},
    FUSE_OPT_END,
};

static void wait_us(int us) {
    if (us <= 0) return;
    struct timespec span = {us / 1000000, (long)(us % 1000000) * 1000};
    while (nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

/* The path below the source folder: "/" is the folder itself. */
static const char *inside(const char *path) { return path[1] == '\0' ? "." : path + 1; }

static void *slow_init(struct fuse_conn_info *connection, struct fuse_config *config) {
    (void)connection;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->kernel_cache = 0;
    config->use_ino = 1;
    return NULL;
}

/* A lookup by name waits; the attributes of a file already open come from the open. */
static int slow_getattr(const char *path, struct stat *status, struct fuse_file_info *file) {
    if (file == NULL) wait_us(settings.lookup_us);
    int result = file != NULL ? fstat((int)file->fh, status)
                              : fstatat(source_fd, inside(path), status, AT_SYMLINK_NOFOLLOW);
    return result == 0 ? 0 : -errno;
}

static int slow_open(const char *path, struct fuse_file_info *file) {
    wait_us(settings.delay_us);
    if ((file->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    int fd = openat(source_fd, inside(path), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return -errno;
    file->fh = (uint64_t)fd;
    return 0;
}

static int slow_read(const char *path, char *into, size_t size, off_t offset, struct fuse_file_info *file) {
    (void)path;
    wait_us(settings.delay_us);
    ssize_t count = pread((int)file->fh, into, size, offset);
    return count < 0 ? -errno : (int)count;
}

static int slow_release(const char *path, struct fuse_file_info *file) {
    (void)path;
    close((int)file->fh);
    return 0;
}

static int slow_opendir(const char *path, struct fuse_file_info *file) {
    wait_us(settings.readdir_us);
    int fd = openat(source_fd, inside(path), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return -errno;
    DIR *folder = fdopendir(fd);
    if (folder == NULL) {
        int error = errno;
        close(fd);
        return -error;
    }
    file->fh = (uint64_t)(uintptr_t)folder;
    return 0;
}

/* The whole folder in one answer, each entry with its type, as a network file system lists. */
static int slow_readdir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info *file,
                        enum fuse_readdir_flags flags) {
    (void)path;
    (void)offset;
    (void)flags;
    wait_us(settings.readdir_us);
    DIR *folder = (DIR *)(uintptr_t)file->fh;
    rewinddir(folder);
    for (struct dirent *entry; (entry = readdir(folder)) != NULL;) {
        struct stat status = {0};
        status.st_ino = entry->d_ino;
        status.st_mode = (mode_t)(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &status, 0, 0) != 0) break;
    }
    return 0;
}

static int slow_releasedir(const char *path, struct fuse_file_info *file) {
    (void)path;
    closedir((DIR *)(uintptr_t)file->fh);
    return 0;
}

static const struct fuse_operations operations = {
    .init = slow_init,
    .getattr = slow_getattr,
    .open = slow_open,
    .read = slow_read,
    .release = slow_release,
    .opendir = slow_opendir,
    .readdir = slow_readdir,
    .releasedir = slow_releasedir,
};

int main(int argc, char **argv) {
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &settings, options, NULL) != 0) return 2;
    if (settings.source == NULL) {
        fprintf(stderr, "slowfs: --source=DIR is required\n");
        return 2;
    }
    source_fd = open(settings.source, O_RDONLY | O_DIRECTORY);
    if (source_fd < 0) {
        perror(settings.source);
        return 1;
    }
    int status = fuse_main(args.argc, args.argv, &operations, NULL);
    fuse_opt_free_args(&args);
    return status;
}
