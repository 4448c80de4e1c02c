// modpeek-worker: the module player and the archive reader in a process of their own, started
// by modpeek-scan and answering it alone.
#include "workers/service.h"

int main(int argc, char** argv) { modpeek::runWorker(argc, argv); }
