// modpeek-scan: every file under the named paths examined once, as records in walk order or as
// a summary for people.
#pragma once

#include <string>
#include <vector>

#include "formats/byte_source.h"
#include "scan/examine/entry.h"
#include "scan/output/record_layout.h"
#include "scan/run/result_sink.h"
#include "scan/walk/walk.h"
#include "scan/player/worker_pool.h"

namespace modpeek {

struct ScanOptions {
    std::vector<std::string> paths;
    int jobs = 1;          // how many threads examine files; 0: as many as the storage keeps busy
    bool summary = false;  // a table of formats instead of records
    bool headersOnly = false;  // the headers' values alone, without the module player
    bool archives = false;     // each archive's members examined too, each with a record of its own
    bool hash = false;         // each record with the hash of the file's whole contents
    // An earlier catalogue, whose records of files unchanged since are copied; empty: none.
    std::string update;
    // The collection's table of SID tunes' song lengths; empty: the one of the collection
    // scanned, where it has one.
    std::string songLengths;
    WalkOptions walk;      // links, file systems and depth; its listers are the scan's to set
    OutputFormat output;   // JSON Lines, a report for people, or a table
    // The workers that play modules and open archives: their program and their time limit. Their
    // count and the stop are the scan's to set.
    WorkerSettings workers;
};

// The program and version that records name, with the options and libraries that change them,
// as the workers name their libraries.
constexpr std::string_view kScanVersion = "modpeek-scan 0.3";
std::string madeBy(const ScanOptions& options, const WorkerHello& libraries);

// Runs the scan, writing to the given descriptors, and returns its exit status. Progress goes
// to `errors` only where it is a terminal apart from the records'.
ScanStatus runScan(const ScanOptions& options, int output, int errors);

// The most threads a scan starts by itself, where the storage is slow enough to want them.
constexpr int kMostJobs = 256;

}  // namespace modpeek
