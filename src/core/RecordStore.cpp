/*
 * Keeps one StatusRecord per RecordSource in a hash map and builds the list that the policy reads.
 * apply merges an incoming record with the stored one, while dismiss and the remove functions edit
 * the map in place. merged takes a copy: it drops Claude sessions whose pid also owns a companion
 * record, then orders the rest by stateSince.
 */
#include "RecordStore.h"

#include <algorithm>

namespace tamb {

void RecordStore::apply(StatusRecord record)
{
    auto it = m_records.find(record.source);
    if (it == m_records.end()) {
        // The key is a separate copy because the record itself is moved into the map.
        RecordSource key = record.source;
        m_records.emplace(std::move(key), std::move(record));
        return;
    }
    // Same state: the stored clock and dismissal carry over, so a working record sent again with a
    // new message keeps its first stateSince. A changed state takes both values from the incoming
    // record.
    if (it->second.state == record.state) {
        record.stateSince = it->second.stateSince;
        record.isDismissed = it->second.isDismissed;
    }
    it->second = std::move(record);
}

void RecordStore::dismiss(const std::vector<RecordSource> &sources)
{
    for (const RecordSource &source : sources) {
        auto it = m_records.find(source);
        if (it != m_records.end())
            it->second.isDismissed = true;
    }
}

void RecordStore::remove(const RecordSource &source)
{
    m_records.erase(source);
}

void RecordStore::removeAll(const std::function<bool(const RecordSource &)> &test)
{
    std::erase_if(m_records, [&](const auto &entry) { return test(entry.first); });
}

void RecordStore::removeBlock(const std::string &blockID)
{
    removeAll([&](const RecordSource &source) {
        const RecordSource::Vek *vek = source.asVek();
        return vek && vek->blockID == blockID;
    });
}

void RecordStore::removeVekRecord(const std::string &blockID, const std::string &recordID)
{
    removeAll([&](const RecordSource &source) {
        const RecordSource::Vek *vek = source.asVek();
        if (!vek || vek->blockID != blockID)
            return false;
        const std::string &r = vek->recordID;
        // An empty recordID matches the whole block. Otherwise "a" matches "a" itself, and "a/b"
        // because the byte after the prefix is '/', while "ab" fails that test.
        return recordID.empty() || r == recordID
            || (r.size() > recordID.size() && r.starts_with(recordID) && r[recordID.size()] == '/');
    });
}

std::vector<StatusRecord> RecordStore::merged() const
{
    std::vector<int32_t> ownedByBlocks;
    ownedByBlocks.reserve(m_records.size());
    for (const auto &[source, record] : m_records) {
        // Only companion records that name an owner contribute pids; sorting lets each session be
        // found by binary search.
        if (source.asVek() && record.ownerPID)
            ownedByBlocks.push_back(*record.ownerPID);
    }
    std::sort(ownedByBlocks.begin(), ownedByBlocks.end());

    // Sort pointers, not records: moving a record costs a dozen string moves, and a stable sort moves
    // each element about log n times.
    std::vector<const StatusRecord *> kept;
    kept.reserve(m_records.size());
    for (const auto &[source, record] : m_records) {
        const RecordSource::ClaudeSession *session = source.asClaudeSession();
        if (!session || !std::binary_search(ownedByBlocks.begin(), ownedByBlocks.end(), session->pid))
            kept.push_back(&record);
    }
    // Stable, so records with equal stateSince keep the map's unspecified order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const StatusRecord *a, const StatusRecord *b) { return a->stateSince < b->stateSince; });

    std::vector<StatusRecord> result;
    result.reserve(kept.size());
    for (const StatusRecord *record : kept)
        result.push_back(*record);
    return result;
}

} // namespace tamb
