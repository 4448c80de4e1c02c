// Deciding from signature bytes which kind a file is, and nothing more: which screen it gets is
// the driver's to paint.
#pragma once

#include <array>
#include <optional>

#include "capture/header_record.h"
#include "formats/held_bytes.h"
#include "formats/kinds.h"
#include "identify/examined_file.h"

namespace modpeek {

// The records that the probes of the capture groups, A to F, are read from. No virtual call:
// the viewer's identification must run where the sanitizer build could not check one, in a
// process that has no descriptor left.
class ProbeRecords {
public:
    // The viewer's: each group makes a fresh capture of the file the first time one of its
    // probes is read, and no group reuses the record of another.
    ProbeRecords(const ExaminedFile& file, const HeaderCapture& capture) : file_(&file), capture_(&capture) {}
    // The scan's: the one record it read serves every group.
    explicit ProbeRecords(const HeaderRecord& record) : held_(&record) {}

    const HeaderRecord& record(char group);

private:
    const ExaminedFile* file_ = nullptr;
    const HeaderCapture* capture_ = nullptr;
    const HeaderRecord* held_ = nullptr;
    std::array<std::optional<HeaderRecord>, std::size(kCaptureGroups)> records_;
};

struct Identification {
    const KindDescriptor* kind;
    SignatureFacts facts;  // what the kind's signature decoded
    // The kind the viewer's signatures name, where the catalogue names another.
    const KindDescriptor* screenKind = nullptr;
};

// The viewer's signatures in table order: the first whose probes all equal decides. At most
// five captures: A, B, C, D and then E or F.
const KindDescriptor& identifyKind(ProbeRecords& records);

// The catalogue's walk of the same table on the bytes held: a viewer's signature that matches
// its first 128 bytes names the kind only where the bytes also hold that kind's structure; the
// walk goes on past one that does not, to the kinds that only the scan names.
Identification identifyHeld(const HeaderRecord& header, const HeldBytes& held, FileReader& reader);

}  // namespace modpeek
