#include "Policy.h"

namespace tamb {

namespace {

// Ties go to the remote hold; a non-remote record (r = 0) thereby treats a negative timeout as zero.
Duration atLeast(Duration timeout, Duration r)
{
    return timeout <= r ? r : timeout;
}

bool isRemote(const StatusRecord &record, const PolicyInput &input)
{
    if (!input.lastLocalInput || !(*input.lastLocalInput < record.stateSince))
        return false;
    if (const RecordSource::ClaudeSession *session = record.source.asClaudeSession();
        session && input.remotePIDs.contains(session->pid))
        return true;
    return record.ownerPID && input.remotePIDs.contains(*record.ownerPID);
}

} // namespace

const Decision &Decision::empty()
{
    static const Decision decision;
    return decision;
}

Decision Policy::evaluate(const PolicyInput &input) const
{
    const Timeouts &timeouts = config.timeouts(input.onAC);
    Decision decision;
    decision.verdicts.reserve(input.records.size());
    for (const StatusRecord &record : input.records) {
        decision.verdicts.push_back(verdict(record, input, timeouts));
        const std::optional<Date> &until = decision.verdicts.back().holdUntil;
        if (until && *until > input.now) {
            decision.isHolding = true;
            if (!decision.nextDeadline || *until < *decision.nextDeadline)
                decision.nextDeadline = until;
        }
    }
    return decision;
}

RecordVerdict Policy::verdict(const StatusRecord &record, const PolicyInput &input, const Timeouts &t) const
{
    RecordVerdict v{.record = record, .holdUntil = std::nullopt, .isRemote = isRemote(record, input), .reason = {}};

    // The manual hold lasts until its own end, whatever its dismissal or owner process.
    if (record.expiresAt) {
        if (*record.expiresAt > input.now) {
            v.holdUntil = record.expiresAt;
            v.reason = "manual hold";
        } else {
            v.reason = "manual hold, expired";
        }
        return v;
    }
    if (record.isDismissed) {
        v.reason = "dismissed";
        return v;
    }
    // Without a liveness test nothing is known to have exited.
    if (record.ownerPID && isAlive && !isAlive(*record.ownerPID)) {
        v.reason = "owner process exited";
        return v;
    }

    const Duration r = v.isRemote ? t.remote : 0;
    const char *remoteSuffix = v.isRemote ? ", remote" : "";
    Duration hold = 0;
    switch (record.state) {
    case ProgramState::idle:
        if (!v.isRemote) {
            v.reason = "idle";
            return v;
        }
        hold = t.remote;
        v.reason = "idle, remote";
        break;
    case ProgramState::working:
        hold = t.workingCap;
        v.reason = "working";
        break;
    case ProgramState::blocked:
        hold = atLeast(t.blocked, r);
        v.reason = std::string("blocked") + remoteSuffix;
        break;
    case ProgramState::done:
        hold = atLeast(t.finished, r);
        v.reason = std::string("done") + remoteSuffix;
        break;
    case ProgramState::error:
        hold = atLeast(t.finished, r);
        v.reason = std::string("error") + remoteSuffix;
        break;
    }

    const Date deadline = record.stateSince + hold;
    if (deadline > input.now)
        v.holdUntil = deadline;
    else
        v.reason += ", expired";
    return v;
}

} // namespace tamb
