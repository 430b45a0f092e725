#include "AgentRow.h"

#include "NameOrder.h"

#include <algorithm>
#include <unordered_map>

namespace tamb {

namespace {

std::string groupKey(const RecordSource &source)
{
    if (const auto *vek = source.asVek())
        return "vek:" + vek->blockID;
    if (const auto *session = source.asClaudeSession())
        return "claude:" + std::to_string(session->pid);
    return "manual";
}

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
    const auto *vek = source.asVek();
    return vek && !vek->recordID.empty();
}

// The last component of a path, trailing slashes ignored; the root stays "/".
std::string lastComponent(const std::string &path)
{
    const size_t end = path.find_last_not_of('/');
    if (end == std::string::npos)
        return "/";
    const size_t slash = path.rfind('/', end);
    const size_t begin = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(begin, end + 1 - begin);
}

std::optional<Date> later(std::optional<Date> a, std::optional<Date> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::max(*a, *b);
}

AgentRow buildRow(std::string key, const std::vector<const RecordVerdict *> &group,
                  const std::unordered_map<int32_t, const ClaudeSession *> &sessionsByPID,
                  std::string (*displayName)(const StatusRecord &, const ClaudeSession *))
{
    // A block's own record speaks for the block; without one, its oldest sub-record does.
    auto primaryIt = std::find_if(group.begin(), group.end(),
                                  [](const RecordVerdict *v) { return !isSubRecord(v->record.source); });
    if (primaryIt == group.end())
        primaryIt = group.begin();
    const RecordVerdict &primary = **primaryIt;
    const StatusRecord &record = primary.record;

    const ClaudeSession *session = nullptr;
    if (record.ownerPID) {
        const auto found = sessionsByPID.find(*record.ownerPID);
        if (found != sessionsByPID.end())
            session = found->second;
    }

    AgentRow row;
    row.id = std::move(key);
    row.name = displayName(record, session);
    row.app = record.app;
    row.origin = originOf(record.source);
    row.state = record.state;
    row.kind = record.kind;
    row.message = record.message ? record.message : record.title;
    row.progress = record.progress;
    row.since = record.stateSince;
    row.pid = record.ownerPID;
    row.cwd = session ? session->cwd : std::nullopt;
    row.remoteControlEnabled = session && session->isRemote;
    row.isDismissed = record.isDismissed;
    row.reason = primary.reason;

    for (const RecordVerdict *verdict : group) {
        row.holdUntil = later(row.holdUntil, verdict->holdUntil);
        if (verdict->isRemote && verdict->holdUntil && verdict->record.state != ProgramState::working)
            row.isRemote = true;
        row.sources.push_back(verdict->record.source);
        if (verdict == &primary)
            continue;
        const StatusRecord &child = verdict->record;
        row.children.push_back(AgentRow::Child{
            child.source.text(),
            child.title ? *child.title : (child.app ? *child.app : "task"),
            child.state,
            child.progress,
            verdict->holdUntil,
        });
    }
    return row;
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
    if (isManual())
        return false;
    if (state == ProgramState::working && holdUntil)
        return true;
    return std::any_of(children.begin(), children.end(), [](const Child &child) {
        return child.state == ProgramState::working && child.holdUntil;
    });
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
    std::unordered_map<int32_t, const ClaudeSession *> sessionsByPID;
    for (const ClaudeSession &session : sessions)
        sessionsByPID.emplace(session.pid, &session); // the first session of a pid stays

    std::vector<std::string> keys;
    std::vector<std::vector<const RecordVerdict *>> groups;
    std::unordered_map<std::string, size_t> groupIndex;
    for (const RecordVerdict &verdict : decision.verdicts) {
        std::string key = groupKey(verdict.record.source);
        const auto [it, added] = groupIndex.emplace(key, groups.size());
        if (added) {
            keys.push_back(std::move(key));
            groups.emplace_back();
        }
        groups[it->second].push_back(&verdict);
    }

    struct Sortable {
        AgentRow row;
        NameOrder::Key nameKey;
    };
    std::vector<Sortable> sortable;
    sortable.reserve(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        AgentRow row = buildRow(std::move(keys[i]), groups[i], sessionsByPID, &AgentRow::displayName);
        NameOrder::Key nameKey(row.name);
        sortable.push_back({std::move(row), std::move(nameKey)});
    }
    std::stable_sort(sortable.begin(), sortable.end(), [](const Sortable &a, const Sortable &b) {
        if (a.row.holdUntil.has_value() != b.row.holdUntil.has_value())
            return a.row.holdUntil.has_value();
        return compare(a.nameKey, b.nameKey) < 0;
    });

    std::vector<AgentRow> rows;
    rows.reserve(sortable.size());
    for (Sortable &entry : sortable)
        rows.push_back(std::move(entry.row));
    return rows;
}

} // namespace tamb
