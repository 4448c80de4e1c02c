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

// The records that the probes of the capture groups, A to F, are read from.
class ProbeRecords {
public:
    virtual ~ProbeRecords() = default;
    virtual const HeaderRecord& record(char group) = 0;
};

// The viewer's records: each group makes a fresh capture of the file the first time one of its
// probes is read, and no group reuses the record of another.
class CapturedRecords final : public ProbeRecords {
public:
    CapturedRecords(const ExaminedFile& file, const HeaderCapture& capture) : file_(file), capture_(capture) {}
    const HeaderRecord& record(char group) override;

private:
    const ExaminedFile& file_;
    const HeaderCapture& capture_;
    std::array<std::optional<HeaderRecord>, 6> records_;
};

// The scan's: the one record it read serves every group.
class HeldRecord final : public ProbeRecords {
public:
    explicit HeldRecord(const HeaderRecord& record) : record_(record) {}
    const HeaderRecord& record(char) override { return record_; }

private:
    const HeaderRecord& record_;
};

struct Identification {
    const KindDescriptor* kind;
    SignatureFacts facts;  // what the kind's signature decoded
};

// The viewer's signatures in table order: the first whose probes all equal decides. At most
// five captures: A, B, C, D and then E or F.
const KindDescriptor& identifyKind(ProbeRecords& records);

// The same walk on the first 128 bytes of the bytes held, then the signatures of the kinds that
// only the scan names on all of them.
Identification identifyHeld(const HeaderRecord& header, const HeldBytes& held);

}  // namespace modpeek
