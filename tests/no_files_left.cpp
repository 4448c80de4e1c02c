// Preloaded into the program by a test: once every library is loaded, the process may have no
// more files open than its three standard streams, as if it had run out of descriptors.
#include <sys/resource.h>

__attribute__((constructor)) static void useUpTheDescriptors() {
    const rlimit three{3, 3};
    setrlimit(RLIMIT_NOFILE, &three);
}
