/*
 * Hands an archive to a leased worker once, then fetches its members one request at a time,
 * carrying the budget from each believed answer into the next request. Failures found in the
 * constructor or by endWith wait in restFailure_, and next turns them into one last member marked
 * as the archive's rest. A scan that was stopped leaves no such member: the listing just ends.
 */
#include "scan/player/archive_listing.h"

namespace modpeek {

ArchiveListing::ArchiveListing(WorkerPool& pool, ByteSource& source, std::uint64_t size, std::string_view fileName,
                               UnpackBudget& budget)
    : lease_(pool), budget_(budget) {
    // It may close at the end of this constructor, since openArchive sends its request before it
    // returns.
    const HandedBytes bytes(source, size);
    if (bytes.descriptor() < 0) {
        restFailure_ = "the archive could not be handed to its reader: the rest is not read";
        return;
    }
    if (const WorkerFault fault = lease_.openArchive(bytes.descriptor(), size, fileName); fault != WorkerFault::None) {
        endWith(fault);
    }
}

void ArchiveListing::endWith(WorkerFault fault) {
    if (fault != WorkerFault::Stopped) {
        restFailure_ = "the archive's reader " + std::string(faultText(fault)) + ": the rest is not read";
        workerFailed_ = true;
    }
    ended_ = true;
}

bool ArchiveListing::next(ArchiveMember& member) {
    member = ArchiveMember{};
    // Looked at before ended_, because endWith sets both and the failure has still to be told.
    if (!restFailure_.empty()) {
        member.failure = std::move(restFailure_);
        member.rest = true;
        member.workerFailed = workerFailed_;
        restFailure_.clear();
        ended_ = true;
        return true;
    }
    if (ended_) return false;
    MemberAnswer answer;
    if (const WorkerFault fault = lease_.nextMember(budget_, answer); fault != WorkerFault::None) {
        endWith(fault);
        // Goes one level deep: ended_ is now set, so the call either tells the failure or returns
        // false.
        return next(member);
    }
    // A worker's counts only grow, by an entry at least for each member, and never past the
    // file's bounds, which it keeps: one that says otherwise is not believed.
    const bool counted = answer.ended || answer.member.rest || answer.budget.entries > budget_.entries;
    // With 10 entries and 1000 bytes counted so far, a member of 200 bytes must bring at least 11
    // entries and 1200 bytes.
    const bool believable = counted && answer.budget.entries >= budget_.entries && answer.budget.entries <= kMostEntries &&
                            answer.budget.unpacked >= budget_.unpacked + answer.member.bytes.size() &&
                            answer.budget.unpacked <= kMostUnpackedBytes + kMostMemberBytes &&
                            answer.member.bytes.size() <= kMostMemberBytes;
    if (!believable) {
        endWith(WorkerFault::Garbled);
        return next(member);
    }
    budget_ = answer.budget;
    if (answer.ended) {
        ended_ = true;
        return false;
    }
    member = std::move(answer.member);
    // Nothing follows the failure of an archive's rest.
    ended_ = member.rest;
    return true;
}

}  // namespace modpeek
