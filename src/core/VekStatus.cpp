/*
 * Turns a companion status into a store record keyed by block and record id.
 */
#include "VekStatus.h"

#include <algorithm>

namespace tamb {

StatusRecord VekStatus::record(const std::string &blockID, Date observedAt) const
{
    // Updated at 10:05 but observed at 10:02 gives since 10:02.
    const Date since = updatedAt ? std::min(*updatedAt, observedAt) : observedAt;
    return StatusRecord(RecordSource::vek(blockID, recordID), state, app, title, kind, message, progress, ownerPID,
                        since, std::nullopt);
}

} // namespace tamb
