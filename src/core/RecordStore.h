#pragma once

#include "RecordSource.h"
#include "StatusRecord.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tamb {

// The current records, one per source. Nothing expires in here: deadlines are the policy's business.
class RecordStore {
public:
    using Map = std::unordered_map<RecordSource, StatusRecord>;

    // Enumeration order is not defined and carries no meaning.
    const Map &records() const { return m_records; }

    // Inserts the record or replaces the one of the same source. An unchanged state keeps the stored
    // stateSince and dismissal, so a new title or message does not restart the state's clock.
    void apply(StatusRecord record);

    // Marks the stored records of these sources dismissed; sources without a record are skipped.
    void dismiss(const std::vector<RecordSource> &sources);

    void remove(const RecordSource &source);
    void removeAll(const std::function<bool(const RecordSource &)> &test);

    // Every companion record of the block, whatever its record id.
    void removeBlock(const std::string &blockID);

    // The companion record and its descendants ("a" takes "a/b" and "a/b/c" but not "ab"). An empty
    // recordID is the block's own record, so the whole block goes.
    void removeVekRecord(const std::string &blockID, const std::string &recordID);

    // The records for the policy, oldest state first (stable). A Claude session whose process also
    // owns a companion record is left out: the block already reports it.
    std::vector<StatusRecord> merged() const;

private:
    Map m_records;
};

} // namespace tamb
