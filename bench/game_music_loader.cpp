// The yardstick of the scan with its game music emulator and SID player: a plain loop that gives
// every file of a tree to libgme or libsidplayfp as the scan's workers do, on as many threads as
// the machine has cores. Each thread takes the next file of the list, reads it whole, and where
// the emulator names its first bytes, opens it for its information alone and reads every
// track's; where it is a PSID or RSID tune, loads it and makes both of its digests; then prints
// its path and its first track's stated length.
//   game_music_loader TREE
#include <fcntl.h>
#include <ftw.h>
#include <gme/gme.h>
#include <sidplayfp/SidTune.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

static std::vector<std::string> paths;
static std::atomic<std::size_t> next{0};
static std::mutex printing;

static int listed(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_F) paths.emplace_back(path);
    return 0;
}

static int firstLength(const std::vector<unsigned char>& bytes) {
    if (bytes.size() >= 4 && *gme_identify_header(bytes.data()) != '\0') {
        Music_Emu* emu = nullptr;
        if (gme_open_data(bytes.data(), static_cast<long>(bytes.size()), &emu, gme_info_only) != nullptr) return -1;
        int first = -1;
        for (int track = 0; track < gme_track_count(emu); ++track) {
            gme_info_t* info = nullptr;
            if (gme_track_info(emu, &info, track) != nullptr) break;
            if (track == 0) first = info->length;
            gme_free_info(info);
        }
        gme_delete(emu);
        return first;
    }
    if (bytes.size() >= 4 && (std::memcmp(bytes.data(), "PSID", 4) == 0 || std::memcmp(bytes.data(), "RSID", 4) == 0)) {
        SidTune tune(bytes.data(), static_cast<uint_least32_t>(bytes.size()));
        char digest[SidTune::MD5_LENGTH + 1];
        if (tune.getStatus()) {
            tune.createMD5New(digest);
            tune.createMD5(digest);
        }
    }
    return -1;
}

static void play(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    struct stat status {};
    if (fstat(fd, &status) != 0 || status.st_size > (64 << 20)) {
        close(fd);
        return;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t have = 0;
    for (ssize_t got; have < bytes.size() && (got = read(fd, bytes.data() + have, bytes.size() - have)) > 0;) {
        have += static_cast<std::size_t>(got);
    }
    close(fd);
    const int length = have == bytes.size() ? firstLength(bytes) : -1;
    const std::lock_guard lock(printing);
    std::printf("%s %d\n", path.c_str(), length);
}

int main(int argc, char** argv) {
    if (argc < 2 || nftw(argv[1], listed, 64, FTW_PHYS) != 0) return 2;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < cores; ++i) {
        threads.emplace_back([] {
            for (std::size_t mine; (mine = next++) < paths.size();) play(paths[mine]);
        });
    }
    for (std::thread& thread : threads) thread.join();
    return 0;
}
