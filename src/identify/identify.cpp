#include "identify/identify.h"

#include <algorithm>

namespace modpeek {
namespace {

std::size_t groupIndex(char group) {
    const auto found = std::find_if(std::begin(kCaptureGroups), std::end(kCaptureGroups),
                                    [&](const CaptureGroup& g) { return g.name == group; });
    return static_cast<std::size_t>(found - std::begin(kCaptureGroups));
}

// The probe is read as text, all its bytes: no trimming, no stop at a zero byte.
bool probeMatches(const Probe& probe, ProbeRecords& records) {
    const auto width = static_cast<int>(probe.bytes.size());
    return records.record(probe.group).viewAt(static_cast<int>(probe.offset), width) == probe.bytes;
}

bool signatureMatches(const KindDescriptor& kind, ProbeRecords& records) {
    if (!probeMatches(kind.probe, records)) return false;
    return kind.thenProbe.group == 0 || probeMatches(kind.thenProbe, records);
}

// The one walk of the table: the viewer's kinds, and where bytes are held, the scan's after;
// there a viewer's kind whose structure the bytes do not hold is passed over, and the first
// the viewer named is kept as the screen's.
Identification walk(ProbeRecords& records, const HeldBytes* held, FileReader* reader) {
    const KindDescriptor* screen = nullptr;
    const auto found = [&](const KindDescriptor& kind, SignatureFacts facts) {
        return Identification{&kind, facts, screen == &kind ? nullptr : screen};
    };
    for (const KindDescriptor* const entry : kindTable()) {
        const KindDescriptor& kind = *entry;
        if (kind.viewerNames()) {
            if (!signatureMatches(kind, records)) continue;
            if (held == nullptr) return {&kind, {}};
            if (screen == nullptr) screen = &kind;
            if (kind.holdsStructure == nullptr || kind.holdsStructure(*held)) return found(kind, {});
        } else if (held != nullptr) {
            if (const std::optional<SignatureFacts> facts = kind.test(*held, *reader)) return found(kind, *facts);
        }
    }
    return found(unknownKind(), {});
}

}  // namespace

const HeaderRecord& ProbeRecords::record(char group) {
    if (held_ != nullptr) return *held_;
    std::optional<HeaderRecord>& record = records_[groupIndex(group)];
    if (!record) record = (*capture_)(file_->path);
    return *record;
}

const KindDescriptor& identifyKind(ProbeRecords& records) { return *walk(records, nullptr, nullptr).kind; }

Identification identifyHeld(const HeaderRecord& header, const HeldBytes& held, FileReader& reader) {
    ProbeRecords records(header);
    return walk(records, &held, &reader);
}

}  // namespace modpeek
