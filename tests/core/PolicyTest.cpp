/*
 * Checks how Policy gives each StatusRecord a RecordVerdict, with a hold deadline, a reason text
 * and a remote flag. The verdicts are gathered into a Decision that holds while any verdict has a
 * deadline, and nextDeadline is the earliest one. Timeouts come from PolicyConfig, one set for
 * mains and one for battery. A record is remote when its session pid or owner pid is in the
 * input's remote set and its state began strictly after the last local input. A liveness callback
 * decides whether an owner process still runs. Also covers the JSON form of the config and the
 * ManualHold helpers.
 */
#include "core/Policy.h"
#include "core/StrictJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tamb;

namespace {

constexpr double kNow = 100000;
// The only pid placed in each input's remote set.
constexpr int32_t kRemotePID = 42;
// The pid the liveness callback reports as no longer running.
constexpr int32_t kDeadPID = 666;

StatusRecord rec(RecordSource source, ProgramState state, double since, std::optional<int32_t> owner = {})
{
    // Only the source, state, owner pid and since time are filled; the other optional fields stay
    // empty.
    return StatusRecord(std::move(source), state, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        owner, Date(since), std::nullopt);
}

StatusRecord session(ProgramState state, double since, int32_t pid = 7)
{
    // The default pid 7 is not in the remote set, so such sessions are local.
    return rec(RecordSource::claudeSession(pid), state, since);
}

StatusRecord remoteSession(ProgramState state, double since)
{
    return session(state, since, kRemotePID);
}

StatusRecord manual(double expiresAt, bool dismissed = false, std::optional<int32_t> owner = {})
{
    // Since is 0, so a manual hold's result can come only from its expiresAt.
    StatusRecord r = rec(RecordSource::manual(), ProgramState::working, 0, owner);
    r.expiresAt = Date(expiresAt);
    r.isDismissed = dismissed;
    return r;
}

StatusRecord dismissed(StatusRecord r)
{
    r.isDismissed = true;
    return r;
}

// Wraps the liveness callback to count how often the Policy asks. The lambda captures this, so the
// Counting must outlive every Policy it makes.
struct Counting {
    int calls = 0;
    Policy policy(PolicyConfig config = PolicyConfig::defaults())
    {
        return Policy{config, [this](int32_t pid) {
                          ++calls;
                          return pid != kDeadPID;
                      }};
    }
};

PolicyInput input(std::vector<StatusRecord> records, bool onAC = true,
                  std::optional<Date> lastLocalInput = Date(kNow - 5000))
{
    // The default input is on mains, with the last local input 5000 s before now, so states begun
    // after it can be remote.
    return PolicyInput{std::move(records), onAC, {kRemotePID}, lastLocalInput, Date(kNow)};
}

} // namespace

TEST(Policy, Verdicts)
{
    // Defaults on mains are 14400 s working cap, 1800 blocked, 300 finished and 3600 remote. On
    // battery they are 3600, 600, 120 and 1200. A deadline equal to now has expired. For example,
    // working on battery since kNow - 3600 gives kNow and counts as expired. Done and error share
    // the finished timeout, as in error on battery since kNow - 100 giving kNow + 20. Remote
    // blocked takes the larger of blocked and remote, 3600 on mains. A local idle session never
    // holds, and a manual hold ignores dismissal and a dead owner.
    const double t0 = kNow - 1000; // a state that began after the last local input
    const struct {
        const char *name;
        StatusRecord record;
        bool onAC;
        std::optional<double> holdUntil;
        const char *reason;
        bool isRemote;
    } cases[] = {
        {"manual before expiry, dismissed, dead owner", manual(kNow + 5, true, kDeadPID), true, kNow + 5, "manual hold",
         false},
        {"manual at expiry", manual(kNow), true, std::nullopt, "manual hold, expired", false},
        {"open-ended manual", manual(Date::distantFuture().seconds), false, Date::distantFuture().seconds,
         "manual hold", false},
        {"dismissed", dismissed(session(ProgramState::working, t0)), true, std::nullopt, "dismissed", false},
        {"dismissed remote", dismissed(remoteSession(ProgramState::blocked, t0)), true, std::nullopt, "dismissed",
         true},
        {"owner exited", rec(RecordSource::vek("B", ""), ProgramState::working, t0, kDeadPID), true, std::nullopt,
         "owner process exited", false},
        {"owner alive", rec(RecordSource::vek("B", ""), ProgramState::working, t0, 5), true, t0 + 14400, "working",
         false},

        {"idle, however old", session(ProgramState::idle, 0), true, std::nullopt, "idle", false},
        {"idle, remote", remoteSession(ProgramState::idle, t0), true, t0 + 3600, "idle, remote", true},
        {"idle, remote, expired", remoteSession(ProgramState::idle, kNow - 1200), false, std::nullopt,
         "idle, remote, expired", true},
        {"working", session(ProgramState::working, t0), true, t0 + 14400, "working", false},
        {"working, deadline equals now", session(ProgramState::working, kNow - 3600), false, std::nullopt,
         "working, expired", false},
        {"working, remote does not extend", remoteSession(ProgramState::working, kNow - 3600), false, std::nullopt,
         "working, expired", true},
        {"working, remote", remoteSession(ProgramState::working, t0), true, t0 + 14400, "working", true},
        {"blocked", session(ProgramState::blocked, t0), true, t0 + 1800, "blocked", false},
        {"blocked, expired", session(ProgramState::blocked, t0), false, std::nullopt, "blocked, expired", false},
        {"blocked, remote, mains", remoteSession(ProgramState::blocked, t0), true, t0 + 3600, "blocked, remote", true},
        {"blocked, remote, battery", remoteSession(ProgramState::blocked, t0), false, t0 + 1200, "blocked, remote",
         true},
        {"blocked, remote, expired", remoteSession(ProgramState::blocked, kNow - 3600), true, std::nullopt,
         "blocked, remote, expired", true},
        {"done", session(ProgramState::done, kNow - 100), true, kNow + 200, "done", false},
        {"done, expired", session(ProgramState::done, kNow - 300), true, std::nullopt, "done, expired", false},
        {"done, remote", remoteSession(ProgramState::done, t0), true, t0 + 3600, "done, remote", true},
        {"done, remote, expired", remoteSession(ProgramState::done, kNow - 1200), false, std::nullopt,
         "done, remote, expired", true},
        {"error", session(ProgramState::error, kNow - 100), false, kNow + 20, "error", false},
        {"error, expired", session(ProgramState::error, kNow - 120), false, std::nullopt, "error, expired", false},
        {"error, remote", remoteSession(ProgramState::error, t0), false, t0 + 1200, "error, remote", true},
        {"error, remote, expired", remoteSession(ProgramState::error, kNow - 4000), true, std::nullopt,
         "error, remote, expired", true},

        {"remote through the owner process", rec(RecordSource::vek("B", "r"), ProgramState::done, t0, kRemotePID), true,
         t0 + 3600, "done, remote", true},
    };
    for (const auto &c : cases) {
        // A fresh Counting for each case keeps the call count of one case out of the next.
        Counting alive;
        const Decision d = alive.policy().evaluate(input({c.record}, c.onAC));
        ASSERT_EQ(d.verdicts.size(), 1u) << c.name;
        const RecordVerdict &v = d.verdicts[0];
        EXPECT_EQ(v.record, c.record) << c.name;
        EXPECT_EQ(v.reason, c.reason) << c.name;
        EXPECT_EQ(v.isRemote, c.isRemote) << c.name;
        EXPECT_EQ(v.holdUntil, c.holdUntil ? std::optional(Date(*c.holdUntil)) : std::nullopt) << c.name;
        // With one record, the Decision holds exactly when that record's verdict has a deadline.
        EXPECT_EQ(d.isHolding, c.holdUntil.has_value()) << c.name;
    }
}

TEST(Policy, RemoteOnlyWhenTheStateBeganStrictlyAfterTheLastInput)
{
    Counting alive;
    const Policy policy = alive.policy();
    const Date lastInput(kNow - 100);
    // The first session began exactly at the last input, so it stays local with 1800 s, giving
    // kNow + 1700. The second began one second later, so it is remote with 3600 s, giving kNow +
    // 3501.
    const Decision d = policy.evaluate(
        input({remoteSession(ProgramState::blocked, kNow - 100), remoteSession(ProgramState::blocked, kNow - 99)}, true,
              lastInput));
    EXPECT_FALSE(d.verdicts[0].isRemote);
    EXPECT_EQ(d.verdicts[0].reason, "blocked");
    EXPECT_EQ(d.verdicts[0].holdUntil, Date(kNow + 1700));
    EXPECT_TRUE(d.verdicts[1].isRemote);
    EXPECT_EQ(d.verdicts[1].reason, "blocked, remote");
    EXPECT_EQ(d.verdicts[1].holdUntil, Date(kNow + 3501));

    // With no known last input, nothing counts as remote.
    const Decision unknown = policy.evaluate(input({remoteSession(ProgramState::idle, kNow - 10)}, true, std::nullopt));
    EXPECT_FALSE(unknown.verdicts[0].isRemote);
    EXPECT_EQ(unknown.verdicts[0].reason, "idle");
}

TEST(Policy, LivenessIsAskedOnlyWhenItDecides)
{
    Counting alive;
    // Dismissal decides before the owner is checked, a manual hold never asks, and a record
    // without an owner has nothing to ask. So only the record with owner 5 calls the callback,
    // once.
    const Decision d = alive.policy().evaluate(input({
        dismissed(rec(RecordSource::vek("B", "1"), ProgramState::working, kNow, kDeadPID)),
        manual(kNow + 60, false, kDeadPID),
        rec(RecordSource::vek("B", "2"), ProgramState::working, kNow, 5),
        rec(RecordSource::vek("B", "3"), ProgramState::idle, kNow),
    }));
    EXPECT_EQ(d.verdicts[0].reason, "dismissed");
    EXPECT_EQ(d.verdicts[1].reason, "manual hold");
    EXPECT_EQ(alive.calls, 1);
}

TEST(Policy, LargerOfTimeoutAndRemoteHold)
{
    PolicyConfig config = PolicyConfig::defaults();
    // Negative timeouts show where clamping happens. Blocked -100 counts as zero, so the hold ends
    // at future, which is still after now. The working cap is not clamped, so future - 100 = kNow
    // - 90 has expired. Remote blocked takes max(0, 300). Remote done keeps its own 500 because it
    // is larger than 300, and its reason keeps the remote suffix.
    config.ac = Timeouts{.workingCap = -100, .blocked = -100, .finished = 500, .remote = 300};
    Counting alive;
    const Policy policy = alive.policy(config);
    const double future = kNow + 10;
    const Decision d = policy.evaluate(input({
        session(ProgramState::blocked, future),       // a negative timeout counts as zero here
        session(ProgramState::working, future),       // but not for the working cap
        remoteSession(ProgramState::blocked, future), // remote hold wins
        remoteSession(ProgramState::done, future),    // own timeout wins, suffix stays
        remoteSession(ProgramState::working, future), // remote does not extend the working cap
    }));
    EXPECT_EQ(d.verdicts[0].holdUntil, Date(future));
    EXPECT_EQ(d.verdicts[1].reason, "working, expired");
    EXPECT_EQ(d.verdicts[2].holdUntil, Date(future + 300));
    EXPECT_EQ(d.verdicts[3].holdUntil, Date(future + 500));
    EXPECT_EQ(d.verdicts[3].reason, "done, remote");
    EXPECT_EQ(d.verdicts[4].reason, "working, expired");
    EXPECT_TRUE(d.verdicts[4].isRemote);
}

TEST(Policy, DecisionCollectsTheEarliestHold)
{
    Counting alive;
    const Policy policy = alive.policy();
    // No records give the empty Decision: not holding and no deadline.
    EXPECT_EQ(policy.evaluate(input({})), Decision::empty());
    EXPECT_FALSE(Decision::empty().isHolding);
    EXPECT_EQ(Decision::empty().nextDeadline, std::nullopt);

    const Decision lone = policy.evaluate(input({manual(Date::distantFuture().seconds)}));
    EXPECT_TRUE(lone.isHolding);
    EXPECT_EQ(lone.nextDeadline, Date::distantFuture());

    // Holding records end at the distant future, kNow + 1700 and kNow + 200, so the earliest, kNow
    // + 200, becomes nextDeadline; the idle and expired records add no deadline.
    const std::vector<StatusRecord> records = {
        session(ProgramState::idle, 0, 1),
        manual(Date::distantFuture().seconds),
        session(ProgramState::blocked, kNow - 100, 2), // until kNow + 1700
        session(ProgramState::done, kNow - 100, 3),    // until kNow + 200
        session(ProgramState::done, kNow - 400, 4),    // expired
    };
    const PolicyInput kept = input(records);
    const Decision d = policy.evaluate(kept);
    // Evaluating a named input leaves its records untouched.
    EXPECT_EQ(kept.records, records);
    EXPECT_EQ(policy.evaluate(input(records)), d); // the form that moves the records
    ASSERT_EQ(d.verdicts.size(), records.size());
    // Verdicts come out in the same order as the records.
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(d.verdicts[i].record, records[i]);
    EXPECT_TRUE(d.isHolding);
    EXPECT_EQ(d.nextDeadline, Date(kNow + 200));

    const Decision none = policy.evaluate(input({session(ProgramState::idle, 0), manual(kNow - 1)}));
    EXPECT_FALSE(none.isHolding);
    EXPECT_EQ(none.nextDeadline, std::nullopt);
    // Verdicts without a hold still make the Decision differ from the empty one.
    EXPECT_NE(none, Decision::empty());
}

TEST(Policy, DefaultsAndTheirJsonForm)
{
    const PolicyConfig &d = PolicyConfig::defaults();
    EXPECT_EQ(d.timeouts(true), (Timeouts{14400, 1800, 300, 3600}));
    EXPECT_EQ(d.timeouts(false), (Timeouts{3600, 600, 120, 1200}));

    const nlohmann::json json = d;
    EXPECT_EQ(json["battery"]["workingCap"], 3600);
    // The defaults must survive a round trip through JSON and StrictJson.
    EXPECT_EQ(StrictJson::parse(json.dump()).get<PolicyConfig>(), d);

    // Each text must be refused by StrictJson. The cases are a missing battery set, an incomplete
    // battery set, a null value, a number written as a string, and an array where an object is
    // needed.
    for (const char *bad : {
             R"({"ac": {"workingCap": 1, "blocked": 2, "finished": 3, "remote": 4}})",
             R"({"ac": {"workingCap": 1, "blocked": 2, "finished": 3}, "battery": {}})",
             R"({"ac": {"workingCap": 1, "blocked": 2, "finished": 3, "remote": null},
                 "battery": {"workingCap": 1, "blocked": 2, "finished": 3, "remote": 4}})",
             R"({"ac": {"workingCap": "1", "blocked": 2, "finished": 3, "remote": 4},
                 "battery": {"workingCap": 1, "blocked": 2, "finished": 3, "remote": 4}})",
             R"({"ac": [], "battery": {"workingCap": 1, "blocked": 2, "finished": 3, "remote": 4}})",
         })
        EXPECT_THROW(StrictJson::parse(bad).get<PolicyConfig>(), StrictJson::Error) << bad;
}

TEST(ManualHold, Stops)
{
    // Battery offers 10 stops from 900 s up to 480 minutes. Mains offers the same and adds a final
    // std::nullopt for a hold with no end.
    const auto battery = ManualHold::stops(false);
    const auto mains = ManualHold::stops(true);
    ASSERT_EQ(battery.size(), 10u);
    ASSERT_EQ(mains.size(), 11u);
    EXPECT_EQ(battery.front(), 900);
    EXPECT_EQ(battery.back(), 480 * 60);
    EXPECT_EQ(mains[9], 480 * 60);
    EXPECT_EQ(mains.back(), std::nullopt);
}

TEST(ManualHold, ExpiryAndExtension)
{
    const Date now(1000);
    const Date forever = Date::distantFuture();
    // An open-ended expiry is cut to now + 7200 on battery and kept on mains; any other expiry is
    // kept, even one already past.
    EXPECT_EQ(ManualHold::expiry(forever, false, now), Date(1000 + 7200));
    EXPECT_EQ(ManualHold::expiry(forever, true, now), forever);
    EXPECT_EQ(ManualHold::expiry(Date(1000 + 99999), false, now), Date(1000 + 99999));
    EXPECT_EQ(ManualHold::expiry(Date(5), false, now), Date(5));

    // The extension is added to the later of the current expiry and now: 400 is before 1000, so
    // 1000 + 1800 = 2800, while 1500 + 1800 = 3300. An open-ended hold stays open-ended.
    EXPECT_EQ(ManualHold::extended(Date(400), 1800, now), Date(2800));
    EXPECT_EQ(ManualHold::extended(Date(1500), 1800, now), Date(3300));
    EXPECT_EQ(ManualHold::extended(forever, 1800, now), forever);
}
