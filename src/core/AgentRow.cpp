/*
 * Turns a decision's record verdicts into display rows, one per agent: a Vek block, a Claude
 * session by pid, or the manual hold. build() groups the verdicts by agent with a flat
 * open-addressing index and lays the groups out side by side in one array. For each group it picks
 * a primary record, finds the session by the record's owner pid, and names the row. Rows are then
 * ordered with holding rows first and then by name through NameOrder, ties keeping group order,
 * and buildRow fills each one in that final order.
 */
#include "AgentRow.h"

#include "NameOrder.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace tamb {

namespace {

AgentRow::Origin originOf(const RecordSource &source)
{
    if (const auto *vek = source.asVek())
        return AgentRow::Origin::vek(vek->blockID);
    if (source.asClaudeSession())
        return AgentRow::Origin::claudeSession();
    return AgentRow::Origin::manual();
}

bool isSubRecord(const RecordSource &source)
{
    // The block's own record has an empty record id; any other Vek record of the block is a
    // sub-record.
    const auto *vek = source.asVek();
    return vek && !vek->recordID.empty();
}

// The last component of a path, trailing slashes ignored; the root stays "/".
std::string lastComponent(const std::string &path)
{
    // Example: "/home/a/proj/" ends at the 'j', the slash before "proj" is found and "proj" is
    // returned; "///" has no other character and gives "/"; "proj" with no slash is returned
    // whole.
    const size_t end = path.find_last_not_of('/');
    if (end == std::string::npos)
        return "/";
    const size_t slash = path.rfind('/', end);
    const size_t begin = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(begin, end + 1 - begin);
}

std::optional<Date> later(std::optional<Date> a, std::optional<Date> b)
{
    // A missing side yields the other, so two missing dates stay missing.
    if (!a)
        return b;
    if (!b)
        return a;
    return std::max(*a, *b);
}

std::string groupKey(const RecordSource &source)
{
    // The row id: every manual record shares the single "manual" key.
    if (const auto *vek = source.asVek())
        return "vek:" + vek->blockID;
    if (const auto *session = source.asClaudeSession())
        return "claude:" + std::to_string(session->pid);
    return "manual";
}

// Open addressing from keys to small numbers 0, 1, 2...: one flat array instead of a node per key.
// The caller keeps the keys and tells whether number n stands for the key being looked up.
class FlatIndex {
public:
    explicit FlatIndex(size_t count)
    {
        // The size is a power of two at least twice the count and at least 16: a count of 20 gives
        // 64. As long as no more than count keys are added, the table stays at most half full and
        // the probe always reaches a free slot.
        size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        slots_.assign(size, 0);
    }

    // The number of an equal key, or the next number, which the caller then adds.
    template<typename IsKey>
    std::pair<uint32_t, bool> find(size_t hash, const IsKey &isKey)
    {
        const size_t mask = slots_.size() - 1;
        // Linear probing; the mask works because the size is a power of two.
        size_t slot = hash & mask;
        while (slots_[slot]) {
            if (isKey(slots_[slot] - 1))
                return {slots_[slot] - 1, false};
            slot = (slot + 1) & mask;
        }
        // Slots hold number + 1 so that 0 can mark a free slot.
        slots_[slot] = ++count_;
        return {count_ - 1, true};
    }

private:
    std::vector<uint32_t> slots_; // number + 1; 0 is a free slot
    uint32_t count_ = 0;
};

// Records of one agent share a row: a block's records, or a session's, or the manual hold's.
size_t agentHash(const RecordSource &source)
{
    // The hash only spreads agents over slots; sameAgent decides equality, so every manual record
    // hashing to 0 is fine.
    if (const auto *vek = source.asVek())
        return std::hash<std::string_view>()(vek->blockID);
    if (const auto *session = source.asClaudeSession())
        return static_cast<uint32_t>(session->pid);
    return 0;
}

bool sameAgent(const RecordSource &a, const RecordSource &b)
{
    // Records of different kinds are never the same agent; once the kinds match, the other side's
    // accessor cannot return null.
    if (a.value.index() != b.value.index())
        return false;
    if (const auto *vek = a.asVek())
        return vek->blockID == b.asVek()->blockID;
    if (const auto *session = a.asClaudeSession())
        return session->pid == b.asClaudeSession()->pid;
    return true;
}

// One agent's records, in the order of the decision.
using Group = std::span<const RecordVerdict *const>;

// A block's own record speaks for the block; without one, its oldest sub-record does.
const RecordVerdict &primaryOf(Group group)
{
    // The first record in decision order that is not a sub-record; a group is never empty, so its
    // first verdict is the fallback.
    const auto found =
        std::find_if(group.begin(), group.end(), [](const RecordVerdict *v) { return !isSubRecord(v->record.source); });
    return **(found == group.end() ? group.begin() : found);
}

void buildRow(AgentRow &row, Group group, const RecordVerdict &primary, const ClaudeSession *session, std::string name)
{
    const StatusRecord &record = primary.record;

    row.id = groupKey(record.source);
    row.name = std::move(name);
    row.app = record.app;
    row.origin = originOf(record.source);
    row.state = record.state;
    row.kind = record.kind;
    // A record without a message shows its title instead.
    row.message = record.message ? record.message : record.title;
    row.progress = record.progress;
    row.since = record.stateSince;
    row.pid = record.ownerPID;
    // The working directory and the remote-control flag come only from a matched session.
    row.cwd = session ? session->cwd : std::nullopt;
    row.remoteControlEnabled = session && session->isRemote;
    row.isDismissed = record.isDismissed;
    row.reason = primary.reason;

    row.sources.reserve(group.size());
    // The primary is not a child, so a group of n verdicts gives n - 1 children.
    row.children.reserve(group.size() - 1);
    for (const RecordVerdict *verdict : group) {
        // The row's hold end is the latest over all the group's records.
        row.holdUntil = later(row.holdUntil, verdict->holdUntil);
        // The row counts as remote only for a record that is remote, has a hold, and is not
        // working.
        if (verdict->isRemote && verdict->holdUntil && verdict->record.state != ProgramState::working)
            row.isRemote = true;
        row.sources.push_back(verdict->record.source);
        if (verdict == &primary)
            continue;
        const StatusRecord &child = verdict->record;
        // A child with no title is named by its app, and with neither it reads "task".
        row.children.push_back(AgentRow::Child{
            child.source.text(),
            child.title ? *child.title : (child.app ? *child.app : "task"),
            child.state,
            child.progress,
            verdict->holdUntil,
        });
    }
}

} // namespace

std::string AgentRow::Origin::label() const
{
    if (std::holds_alternative<Vek>(value))
        return "Vek \u00B7 OSC 7501";
    if (std::holds_alternative<ClaudeSession>(value))
        return "Claude session file";
    return "Manual hold";
}

bool AgentRow::isManual() const
{
    return std::holds_alternative<Origin::Manual>(origin.value);
}

bool AgentRow::isHoldingForWork() const
{
    // The manual hold never counts as holding for work; otherwise the row's own working state with
    // a hold, or any working child with a hold, does.
    if (isManual())
        return false;
    if (state == ProgramState::working && holdUntil)
        return true;
    return std::any_of(children.begin(), children.end(),
                       [](const Child &child) { return child.state == ProgramState::working && child.holdUntil; });
}

std::vector<std::string> AgentRow::childTitles() const
{
    std::vector<std::string> titles;
    titles.reserve(children.size());
    for (const Child &child : children)
        titles.push_back(child.title);
    return titles;
}

std::string AgentRow::displayName(const StatusRecord &record, const ClaudeSession *session)
{
    // Precedence: manual, then the last component of the session's working directory (a cwd of
    // "/src/tamb" gives "tamb"), then title, app, and finally "program".
    if (record.source.isManual())
        return "Manual";
    if (session && session->cwd && !session->cwd->empty())
        return lastComponent(*session->cwd);
    if (record.title)
        return *record.title;
    if (record.app)
        return *record.app;
    return "program";
}

std::vector<AgentRow> AgentRow::build(const Decision &decision, const std::vector<ClaudeSession> &sessions)
{
    // The sessions by pid, for lookup by binary search; among sessions of one pid the first stays.
    std::vector<std::pair<int32_t, uint32_t>> sessionsByPID;
    sessionsByPID.reserve(sessions.size());
    for (uint32_t i = 0; i < sessions.size(); ++i)
        sessionsByPID.emplace_back(sessions[i].pid, i);
    // The pairs sort by pid and then by index, so a lower_bound on (pid, 0) lands on the first
    // session of that pid.
    std::sort(sessionsByPID.begin(), sessionsByPID.end());
    const auto sessionOf = [&](int32_t pid) -> const ClaudeSession * {
        const auto found = std::lower_bound(sessionsByPID.begin(), sessionsByPID.end(), std::pair(pid, uint32_t(0)));
        return found != sessionsByPID.end() && found->first == pid ? &sessions[found->second] : nullptr;
    };

    // Group the verdicts by agent, the groups in order of their first verdict.
    const std::vector<RecordVerdict> &verdicts = decision.verdicts;
    // There can be no more groups than verdicts, which keeps the index within its sizing.
    FlatIndex groupIndex(verdicts.size());
    std::vector<uint32_t> firstOfGroup;
    std::vector<uint32_t> groupOf;
    std::vector<uint32_t> groupSizes;
    firstOfGroup.reserve(verdicts.size());
    groupSizes.reserve(verdicts.size());
    groupOf.reserve(verdicts.size());
    for (uint32_t i = 0; i < verdicts.size(); ++i) {
        const RecordSource &source = verdicts[i].record.source;
        const auto [group, isNew] = groupIndex.find(
            agentHash(source), [&](uint32_t g) { return sameAgent(verdicts[firstOfGroup[g]].record.source, source); });
        if (isNew) {
            firstOfGroup.push_back(i);
            groupSizes.push_back(0);
        }
        ++groupSizes[group];
        groupOf.push_back(group);
    }

    std::vector<AgentRow> rows;
    rows.reserve(groupSizes.size());

    // All groups in one array, each group's verdicts in decision order.
    std::vector<uint32_t> groupStarts(groupSizes.size() + 1, 0);
    // Prefix sums of the group sizes: sizes 2, 1, 3 give starts 0, 2, 3, 6.
    for (size_t g = 0; g < groupSizes.size(); ++g)
        groupStarts[g + 1] = groupStarts[g] + groupSizes[g];
    std::vector<const RecordVerdict *> members(verdicts.size());
    {
        // Each group's write position starts at its own start; verdicts are taken in decision
        // order, so each group keeps that order.
        std::vector<uint32_t> filled(groupStarts.begin(), groupStarts.end() - 1);
        for (size_t i = 0; i < verdicts.size(); ++i)
            members[filled[groupOf[i]]++] = &verdicts[i];
    }
    const auto groupAt = [&](size_t g) { return Group(members).subspan(groupStarts[g], groupSizes[g]); };

    // What the order needs, once per row; the rows themselves are built in their final order. Lists
    // often repeat a name, so equal names share one sort key.
    struct Entry {
        const RecordVerdict *primary;
        const ClaudeSession *session;
        std::string name;
        uint32_t key;
        bool holds;
    };
    std::vector<Entry> entries;
    std::vector<NameOrder::Key> keys;
    entries.reserve(groupSizes.size());
    keys.reserve(groupSizes.size());
    std::vector<uint32_t> entryOfKey;
    entryOfKey.reserve(groupSizes.size());
    // Equal names share one key, so each distinct name builds its NameOrder::Key only once.
    FlatIndex keyIndex(groupSizes.size());
    for (size_t g = 0; g < groupSizes.size(); ++g) {
        const Group group = groupAt(g);
        const RecordVerdict &primary = primaryOf(group);
        const ClaudeSession *session = nullptr;
        if (const std::optional<int32_t> pid = primary.record.ownerPID)
            session = sessionOf(*pid);
        std::string name = displayName(primary.record, session);
        const auto [key, isNew] = keyIndex.find(std::hash<std::string_view>()(name),
                                                [&](uint32_t k) { return entries[entryOfKey[k]].name == name; });
        if (isNew) {
            keys.emplace_back(name);
            entryOfKey.push_back(static_cast<uint32_t>(entries.size()));
        }
        // A group holds when any of its records carries a hold end.
        const bool holds =
            std::any_of(group.begin(), group.end(), [](const RecordVerdict *v) { return v->holdUntil.has_value(); });
        entries.push_back({&primary, session, std::move(name), key, holds});
    }

    // Holding rows first, then by name; equal names keep the order of their groups.
    std::vector<uint32_t> order(entries.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const Entry &x = entries[a];
        const Entry &y = entries[b];
        if (x.holds != y.holds)
            return x.holds;
        // Equal keys skip the comparison; a nonzero result decides the order.
        if (const int c = x.key == y.key ? 0 : compare(keys[x.key], keys[y.key]))
            return c < 0;
        // std::sort is not stable, so the group index breaks the remaining ties and keeps equal
        // names in group order.
        return a < b;
    });

    for (const uint32_t g : order) {
        Entry &entry = entries[g];
        // The name is moved into the row, since each entry is used once.
        buildRow(rows.emplace_back(), groupAt(g), *entry.primary, entry.session, std::move(entry.name));
    }
    return rows;
}

} // namespace tamb
