#include "Policy.h"

#include <string_view>
#include <type_traits>

namespace tamb {

namespace {

// Hands emplace_back a value that converts into the element, so an aggregate is still built in
// place: clang 14 lacks parenthesised aggregate initialisation, and a braced temporary would cost
// one more move.
template<typename Make>
struct BuiltBy {
    Make make;
    operator std::invoke_result_t<Make>() const { return make(); }
};

template<typename Make>
BuiltBy<Make> builtBy(Make make)
{
    return {std::move(make)};
}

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
    return evaluateRecords(input.records, input);
}

Decision Policy::evaluate(PolicyInput &&input) const
{
    return evaluateRecords(input.records, input);
}

// Records is const for the copying form; otherwise each record is moved into its verdict, and the
// verdict reads only the other fields of the input.
template<typename Records>
Decision Policy::evaluateRecords(Records &records, const PolicyInput &input) const
{
    const Timeouts &timeouts = config.timeouts(input.onAC);
    Decision decision;
    decision.verdicts.reserve(records.size());
    for (auto &record : records) {
        // Built in place: a record is a dozen strings, each move of it costs.
        RecordVerdict &v = decision.verdicts.emplace_back(builtBy([&] {
            return RecordVerdict{std::move(record), std::nullopt, false, {}};
        }));
        verdict(v, input, timeouts);
        if (v.holdUntil && *v.holdUntil > input.now) {
            decision.isHolding = true;
            if (!decision.nextDeadline || *v.holdUntil < *decision.nextDeadline)
                decision.nextDeadline = v.holdUntil;
        }
    }
    return decision;
}

void Policy::verdict(RecordVerdict &v, const PolicyInput &input, const Timeouts &t) const
{
    const StatusRecord &record = v.record;
    v.isRemote = isRemote(record, input);

    // The manual hold lasts until its own end, whatever its dismissal or owner process.
    if (record.expiresAt) {
        if (*record.expiresAt > input.now) {
            v.holdUntil = record.expiresAt;
            v.reason = "manual hold";
        } else {
            v.reason = "manual hold, expired";
        }
        return;
    }
    if (record.isDismissed) {
        v.reason = "dismissed";
        return;
    }
    // Without a liveness test nothing is known to have exited.
    if (record.ownerPID && isAlive && !isAlive(*record.ownerPID)) {
        v.reason = "owner process exited";
        return;
    }

    const Duration r = v.isRemote ? t.remote : 0;
    Duration hold = 0;
    // Each reason with its expired form, so that the text is written once.
    std::string_view reason, expired;
    switch (record.state) {
    case ProgramState::idle:
        if (!v.isRemote) {
            v.reason = "idle";
            return;
        }
        hold = t.remote;
        reason = "idle, remote", expired = "idle, remote, expired";
        break;
    case ProgramState::working:
        hold = t.workingCap;
        reason = "working", expired = "working, expired";
        break;
    case ProgramState::blocked:
        hold = atLeast(t.blocked, r);
        if (v.isRemote)
            reason = "blocked, remote", expired = "blocked, remote, expired";
        else
            reason = "blocked", expired = "blocked, expired";
        break;
    case ProgramState::done:
        hold = atLeast(t.finished, r);
        if (v.isRemote)
            reason = "done, remote", expired = "done, remote, expired";
        else
            reason = "done", expired = "done, expired";
        break;
    case ProgramState::error:
        hold = atLeast(t.finished, r);
        if (v.isRemote)
            reason = "error, remote", expired = "error, remote, expired";
        else
            reason = "error", expired = "error, expired";
        break;
    }

    const Date deadline = record.stateSince + hold;
    if (deadline > input.now) {
        v.holdUntil = deadline;
        v.reason = reason;
    } else {
        v.reason = expired;
    }
}

} // namespace tamb
