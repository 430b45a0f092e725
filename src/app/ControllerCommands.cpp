// The user's commands: the manual hold, saving the timeouts file and the closed-lid switch and setup.

#include "Controller.h"

#include "Clock.h"
#include "LidGuard.h"
#include "PowerMonitor.h"
#include "TimeText.h"
#include "UserDefaults.h"

#include "core/ConfigFile.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

namespace tamb {

namespace {

constexpr const char *lidClosedModeKey = "lidClosedMode";

} // namespace

std::optional<Controller::ManualHoldSpan> Controller::manualHold() const
{
    const auto it = m_store.records().find(RecordSource::manual());
    if (it == m_store.records().end() || !it->second.expiresAt)
        return std::nullopt;
    if (!(*it->second.expiresAt > m_parts.clock->now()))
        return std::nullopt;
    return ManualHoldSpan{it->second.stateSince, *it->second.expiresAt};
}

void Controller::storeManualRecord(Date now, Date expiry)
{
    m_store.apply(StatusRecord(RecordSource::manual(), ProgramState::working, std::string("manual"), std::nullopt,
                               std::nullopt, std::nullopt, std::nullopt, std::nullopt, now, expiry));
    Q_EMIT storeChanged();
}

void Controller::holdManually(std::optional<Duration> duration)
{
    const Date now = m_parts.clock->now();
    const Date requested = duration ? now + *duration : Date::distantFuture();
    const Date expiry = ManualHold::expiry(requested, m_parts.power->onAC(), now);

    // Removing first makes a new hold begin now even when a working manual hold existed.
    m_store.remove(RecordSource::manual());
    Q_EMIT storeChanged();
    storeManualRecord(now, expiry);

    note("manual hold until " + (duration ? TimeText::shortTime(expiry) : std::string("turned off")));
    evaluate();
}

void Controller::extendManualHold(Duration by)
{
    const auto it = m_store.records().find(RecordSource::manual());
    if (it == m_store.records().end() || !it->second.expiresAt)
        return;
    StatusRecord record = it->second;
    const Date extended = ManualHold::extended(*record.expiresAt, by, m_parts.clock->now());
    record.expiresAt = extended;
    m_store.apply(record);
    Q_EMIT storeChanged();
    note("manual hold extended to " + TimeText::shortTime(extended));
    evaluate();
}

void Controller::cancelManualHold()
{
    m_store.remove(RecordSource::manual());
    Q_EMIT storeChanged();
    note("manual hold cancelled");
    evaluate();
}

void Controller::dismiss(const std::vector<RecordSource> &sources)
{
    m_store.dismiss(sources);
    Q_EMIT storeChanged();
}

void Controller::save(const PolicyConfig &config)
{
    const QString path = QString::fromStdString(m_parts.configPath);
    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(directory)) {
        note("config save failed: cannot create directory " + directory.toStdString());
    } else {
        // Written through a temporary file and a rename, so a crash or a full disk never leaves a
        // torn timeouts file behind.
        QSaveFile file(path);
        const std::string bytes = ConfigFile(config).encoded();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), static_cast<qint64>(bytes.size())) < 0
            || !file.commit())
            note("config save failed: " + file.errorString().toStdString());
    }
    reloadConfig();
}

void Controller::setLidModeEnabled(bool enabled)
{
    assign(m_lidModeEnabled, enabled, &Controller::lidModeEnabledChanged);
    m_parts.defaults->setBool(lidClosedModeKey, enabled);
    note(std::string("stay awake when closed: ") + (enabled ? "on" : "off"));
    evaluate();
}

void Controller::installLidSupport()
{
    note("lid: installing sudoers rule");
    QPointer<Controller> self(this);
    m_parts.lid->install([self](bool succeeded) {
        if (!self)
            return;
        self->note(std::string("lid: install ") + (succeeded ? "succeeded" : "failed or cancelled"));
        if (succeeded)
            self->setLidModeEnabled(true);
        else
            self->evaluate();
    });
}

void Controller::uninstallLidSupport()
{
    m_parts.lid->set(false);
    QPointer<Controller> self(this);
    m_parts.lid->uninstall([self](bool succeeded) {
        if (!self)
            return;
        self->note(std::string("lid: uninstall ") + (succeeded ? "succeeded" : "failed or cancelled"));
        self->setLidModeEnabled(false);
    });
}

} // namespace tamb
