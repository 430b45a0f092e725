// The user's commands: the manual hold, saving the timeouts file and the closed-lid switch and setup.

#include "Controller.h"

#include "Clock.h"
#include "PowerMonitor.h"
#include "TimeText.h"
#include "UserDefaults.h"

namespace tamb {

// Yields a span only while the manual record exists, has an expiry and that expiry is still later
// than the controller clock; a lapsed record left in the store reads as no hold.
std::optional<Controller::ManualHoldSpan> Controller::manualHold() const
{
    const auto it = m_store.records().find(RecordSource::manual());
    if (it == m_store.records().end() || !it->second.expiresAt)
        return std::nullopt;
    if (!(*it->second.expiresAt > m_parts.clock->now()))
        return std::nullopt;
    return ManualHoldSpan{it->second.stateSince, *it->second.expiresAt};
}

// The record is a working state that began at now and ends at expiry, with its other optional
// fields empty.
void Controller::storeManualRecord(Date now, Date expiry)
{
    m_store.apply(StatusRecord(RecordSource::manual(), ProgramState::working, std::string("manual"), std::nullopt,
                               std::nullopt, std::nullopt, std::nullopt, std::nullopt, now, expiry));
    Q_EMIT storeChanged();
}

void Controller::holdManually(std::optional<Duration> duration)
{
    const Date now = m_parts.clock->now();
    // With no duration the request is the distant future; ManualHold::expiry then sets the stored
    // end from the request, the power source and now, so it can differ from what was asked.
    const Date requested = duration ? now + *duration : Date::distantFuture();
    const Date expiry = ManualHold::expiry(requested, m_parts.power->onAC(), now);

    // Removing first makes a new hold begin now even when a working manual hold existed.
    m_store.remove(RecordSource::manual());
    Q_EMIT storeChanged();
    storeManualRecord(now, expiry);

    note("manual hold until " + (duration ? TimeText::shortTime(expiry) : std::string("turned off")));
    evaluate();
}

// Reruns ManualHold::expiry on the stored end with the current power source; only a changed result
// rewrites the record and notes it. The caller runs the pass afterwards.
void Controller::capManualHoldForPower()
{
    const auto it = m_store.records().find(RecordSource::manual());
    if (it == m_store.records().end() || !it->second.expiresAt)
        return;
    const Date stored = *it->second.expiresAt;
    const Date capped = ManualHold::expiry(stored, m_parts.power->onAC(), m_parts.clock->now());
    if (capped == stored)
        return;
    // Editing a copy of the stored record keeps its stateSince, so a capped hold does not restart.
    StatusRecord record = it->second;
    record.expiresAt = capped;
    m_store.apply(record);
    Q_EMIT storeChanged();
    note("on battery: manual hold capped to " + TimeText::shortTime(capped));
}

void Controller::extendManualHold(Duration by)
{
    const auto it = m_store.records().find(RecordSource::manual());
    // Without a manual record that has an expiry there is nothing to extend and no pass runs.
    if (it == m_store.records().end() || !it->second.expiresAt)
        return;
    StatusRecord record = it->second;
    // The new end grows from the stored end, not from now.
    const Date extended = ManualHold::extended(*record.expiresAt, by, m_parts.clock->now());
    record.expiresAt = extended;
    m_store.apply(record);
    Q_EMIT storeChanged();
    note("manual hold extended to " + TimeText::shortTime(extended));
    evaluate();
}

void Controller::cancelManualHold()
{
    // Notifies and notes even when no manual record existed.
    m_store.remove(RecordSource::manual());
    Q_EMIT storeChanged();
    note("manual hold cancelled");
    evaluate();
}

void Controller::dismiss(const std::vector<RecordSource> &sources)
{
    // Runs no pass of its own.
    m_store.dismiss(sources);
    Q_EMIT storeChanged();
}

void Controller::showInVek(const std::string &blockID, std::function<void(VekMonitor::ShowOutcome)> done)
{
    m_parts.vek->show(blockID, std::move(done));
}

int Controller::preference(const char *key, int fallback) const
{
    return m_parts.defaults->intValue(key, fallback);
}

void Controller::setPreference(const char *key, int value)
{
    m_parts.defaults->setInt(key, value);
}

void Controller::save(const PolicyConfig &config)
{
    // A failed write is only noted; the reload still runs, so the policy follows the file as it
    // stands, and a load error keeps the previous policy.
    const std::string error = m_config.save(config);
    if (!error.empty())
        note("config save failed: " + error);
    reloadConfig();
}

void Controller::setLidModeEnabled(bool enabled)
{
    m_closedLid.setModeEnabled(enabled);
}

void Controller::installLidSupport(std::function<void()> done)
{
    m_closedLid.install(std::move(done));
}

void Controller::uninstallLidSupport(std::function<void()> done)
{
    m_closedLid.uninstall(std::move(done));
}

} // namespace tamb
