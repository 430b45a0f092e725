/*
 * Runs the companion tool's watcher as a child process and turns each line it prints into updates
 * and log lines for the owner. connect() finds the tool, starts the watcher and wires its line and
 * exit callbacks. handle() parses each line, tracks which blocks belong to which session, and
 * sends updates. watcherExited() clears that state, reports the disconnect and schedules connect()
 * again after a growing delay. A return window opens when a connected watcher ends and is settled
 * by the next ready line, exit, failed attempt or the return timer; short tool commands go through
 * run(), with results delivered to m_context.
 */
#include "VekMonitor.h"

#include "LineProcess.h"
#include "Scheduler.h"
#include "WatchScript.h"

#include "core/DisplayText.h"
#include "core/RecordSource.h"
#include "core/Unicode.h"
#include "core/VekLocator.h"
#include "core/VekParser.h"
#include "platform/AppActivator.h"
#include "platform/Paths.h"
#include "platform/UrlOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace tamb {

namespace {

QString qt(const std::string &text)
{
    return QString::fromStdString(text);
}

// The last six characters (not bytes) of a block id, cleaned as titles are: the id stays the key as
// it came, but a direction override in it must not turn the log line around.
std::string shortID(const std::string &blockID)
{
    // Sanitizing first and then decoding to code points makes the cut fall on character
    // boundaries: an id of 10 characters keeps its last 6, and one of 4 characters is kept whole.
    const std::u32string scalars = Unicode::decodeUtf8(DisplayText::sanitize(blockID));
    return Unicode::encodeUtf8(std::u32string_view(scalars).substr(scalars.size() > 6 ? scalars.size() - 6 : 0));
}

// Each outside text of a line is shortened, so a record of megabytes still gives a line of a few
// hundred bytes.
std::string statusLine(const std::string &blockID, const VekStatus &status)
{
    // The record id is added only when it is non-empty, a missing app reads "?", and the kind
    // follows the state after a slash only when present.
    std::string line = "vek: " + shortID(blockID) + " ";
    if (!status.recordID.empty())
        line += DisplayText::shortened(DisplayText::sanitize(status.recordID)) + " ";
    line += DisplayText::shortened(status.app.value_or("?")) + " " + std::string(rawValue(status.state));
    if (status.kind)
        line += "/" + DisplayText::shortened(*status.kind);
    return line;
}

std::string removalLine(const std::string &blockID, const std::vector<std::string> &recordIDs)
{
    std::string list;
    for (const std::string &id : recordIDs)
        list += (list.empty() ? "" : ", ") + quotedText(DisplayText::shortened(DisplayText::sanitize(id)));
    return "vek: " + shortID(blockID) + " removed [" + list + "]";
}

} // namespace

VekMonitor::VekMonitor(std::unique_ptr<Scheduler> scheduler, std::unique_ptr<AppActivator> activator,
                       QProcessEnvironment environment)
    : m_scheduler(std::move(scheduler)), m_activator(std::move(activator)), m_environment(std::move(environment)),
      m_commandTimeLimit(commandTimeLimit)
{
    // The return window's limit fires once per start; the interval may be changed later through
    // setReturnTimeLimit().
    m_returnLimit.setSingleShot(true);
    m_returnLimit.setInterval(commandTimeLimit);
    // The timeout is tied to m_context, so it stops reaching the monitor once the monitor is
    // destroyed; it settles the return and tells the owner.
    QObject::connect(&m_returnLimit, &QTimer::timeout, &m_context, [this] { settleReturn(Tell::owner); });
}

VekMonitor::~VekMonitor() = default;

std::optional<std::string> VekMonitor::locateVek(const QProcessEnvironment &environment)
{
    // Every entry of the versions directory is listed, hidden and system ones included; VekLocator
    // turns these names and the override into candidates, tried in the order given.
    const std::string home = Paths(environment).home();
    const QStringList entries = QDir(qt(VekLocator::versionsDirectory(home)))
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::vector<std::string> versionNames;
    for (const QString &entry : entries)
        versionNames.push_back(entry.toStdString());
    std::optional<std::string> override;
    // A TAMB_VEK that is present but empty is still passed on as an override; an empty candidate
    // is skipped by the check below.
    if (environment.contains(QStringLiteral("TAMB_VEK")))
        override = environment.value(QStringLiteral("TAMB_VEK")).toStdString();
    for (const std::string &candidate : VekLocator::candidates(home, override, versionNames)) {
        const QFileInfo file(qt(candidate));
        // A relative name is checked against the current directory, but a launch would look it up
        // in PATH: the absolute path keeps the program run the one checked here.
        if (!candidate.empty() && file.isFile() && file.isExecutable())
            return file.isRelative() ? file.absoluteFilePath().toStdString() : candidate;
    }
    return std::nullopt;
}

void VekMonitor::connect()
{
    // After stop(), or while a watcher runs, this does nothing, so a retry that fires late cannot
    // start a second watcher.
    if (m_stopped || m_watcher)
        return;
    const std::optional<std::string> found = locateVek(m_environment);
    // A missing tool is retried every 30 seconds without the growing delay, and an open return
    // window ends here with the owner told.
    if (!found) {
        log("vek: binary not found; retrying in 30s");
        schedule(30.0, &VekMonitor::connect);
        settleReturn(Tell::owner);
        return;
    }
    // The path is logged only when it differs from the last one found, so reconnects to the same
    // tool stay quiet.
    if (found != m_vekPath)
        log("vek: using " + *found);
    m_vekPath = found;

    auto watcher = std::make_unique<LineProcess>(
        qt(*found),
        QStringList{"do", "--all", "--autostart=false", "-e",
                    QString::fromUtf8(watchScript().data(), qsizetype(watchScript().size()))});
    // The watcher is owned here and dropped with the monitor, which drops its deliveries too.
    watcher->onLine = [this](const std::string &line) {
        // The flag is true only while handle() runs, so owner callbacks reached from inside it can
        // see isDeliveringLine().
        m_deliveringLine = true;
        handle(line);
        m_deliveringLine = false;
    };
    watcher->onExit = [this](int32_t status) { watcherExited(status); };
    watcher->onLineDropped = [this] { log("vek: watcher line longer than 1 MiB dropped"); };
    // A failed launch goes through the growing delay, like a watcher that ended.
    try {
        watcher->start();
    } catch (const ProcessLaunchError &error) {
        log(std::string("vek: failed to start watcher: ") + error.what());
        reconnectLater();
        settleReturn(Tell::owner);
        return;
    }
    // The watcher is kept only once it has started; the return limit is counted from this launch.
    m_watcher = std::move(watcher);
    if (m_returning)
        m_returnLimit.start();
}

void VekMonitor::reconnectLater()
{
    // The delay doubles up to 60 seconds: 2, 4, 8, 16, 32, 60, 60...; a ready line resets it to 2.
    const double delay = m_retryDelay;
    m_retryDelay = std::min(2 * delay, 60.0);
    schedule(delay, &VekMonitor::connect);
}

void VekMonitor::schedule(double delay, void (VekMonitor::*action)())
{
    // The QPointer becomes null when m_context is destroyed with the monitor, so a late action is
    // skipped and this is never used.
    m_scheduler->schedule(delay, [monitor = QPointer<QObject>(&m_context), this, action] {
        if (monitor)
            (this->*action)();
    });
}

void VekMonitor::handle(const std::string &line)
{
    // Lines the parser does not recognise are ignored.
    const std::optional<VekEvent> event = VekParser::event(line);
    if (!event)
        return;
    if (const auto *destroyed = event->as<VekEvent::SessionDestroyed>()) {
        const auto entry = m_sessionBlocks.find(destroyed->sessionID);
        if (entry == m_sessionBlocks.end())
            return;
        // The set is moved out and the entry erased before the updates go out; an unknown session
        // sends nothing.
        const std::set<std::string> blocks = std::move(entry->second);
        m_sessionBlocks.erase(entry);
        for (const std::string &blockID : blocks)
            send(Update::blockGone(blockID));
    } else if (const auto *changed = event->as<VekEvent::StatusChanged>()) {
        log(statusLine(changed->blockID, changed->status));
        // The block is recorded under its session, so that a session end and show() can find it.
        m_sessionBlocks[changed->sessionID].insert(changed->blockID);
        send(Update::status(changed->blockID, changed->status));
    } else if (const auto *removed = event->as<VekEvent::StatusRemoved>()) {
        log(removalLine(removed->blockID, removed->recordIDs));
        send(Update::removed(removed->blockID, removed->recordIDs));
    } else if (const auto *closed = event->as<VekEvent::BlockClosed>()) {
        // A block whose session is unknown is still reported as gone.
        if (const auto entry = m_sessionBlocks.find(closed->sessionID); entry != m_sessionBlocks.end())
            entry->second.erase(closed->blockID);
        send(Update::blockGone(closed->blockID));
    } else if (const auto *rejected = event->as<VekEvent::RecordRejected>()) {
        // Every update of such a block is turned down alike.
        if (m_rejectedBlocks.insert(std::hash<std::string>{}(rejected->blockID)).second)
            log("vek: " + shortID(rejected->blockID) + " record rejected: block id longer than "
                + std::to_string(DisplayText::keptBytes) + " bytes");
    } else if (event->as<VekEvent::Ready>()) {
        // The owner is not told here because the connected update does that; the retry delay
        // starts again from 2 seconds.
        settleReturn(Tell::nobody); // the connected update tells
        m_isConnected = true;
        m_retryDelay = 2.0;
        log("vek: connected");
        send(Update::connected());
        readVersion();
    }
}

void VekMonitor::watcherExited(int32_t status)
{
    log("vek: watcher exited (" + std::to_string(status) + ")");
    // This runs inside the watcher's own callback: it is released once that has returned.
    QMetaObject::invokeMethod(
        &m_context, [finished = std::shared_ptr<LineProcess>(std::move(m_watcher))] {}, Qt::QueuedConnection);
    // Only the first attempt after a connected watcher is waited for: an end of that attempt
    // answers it.
    if (m_returning)
        settleReturn(Tell::nobody);
    else if (m_isConnected)
        m_returning = true;
    // The next watcher starts with no session map and no rejected-block set, so a rejected block
    // is logged again once per watcher run.
    m_isConnected = false;
    m_sessionBlocks.clear();
    m_rejectedBlocks.clear();
    send(Update::disconnected());
    reconnectLater();
}

void VekMonitor::settleReturn(Tell tell)
{
    // Calls with no window open do nothing, so settling more than once is harmless.
    if (!m_returning)
        return;
    m_returning = false;
    m_returnLimit.stop();
    // Tell::nobody is used where an update or stop() already speaks for the end of the window.
    if (tell == Tell::owner && onReturnSettled)
        onReturnSettled();
}

void VekMonitor::readVersion()
{
    // Without a found tool there is nothing to run; the exit status is ignored.
    if (!m_vekPath)
        return;
    run({"version", "--autostart=false"}, [this](int32_t, std::string output) {
        // The output is repaired to valid UTF-8 before parsing; an unparsable output clears the
        // previous summary.
        m_versionSummary = VekParser::versionSummary(Unicode::repairUtf8(output));
        if (m_versionSummary)
            log("vek: " + *m_versionSummary);
    });
}

void VekMonitor::run(std::vector<std::string> arguments, std::function<void(int32_t status, std::string output)> then)
{
    QStringList list;
    for (const std::string &argument : arguments)
        list.append(qt(argument));
    // The time limit is the one set when the command starts; results go to m_context and so stop
    // with the monitor.
    runProcess(
        qt(*m_vekPath), list, &m_context,
        [then = std::move(then)](ProcessResult result) { then(result.status, std::move(result.output)); },
        m_commandTimeLimit);
}

std::optional<std::string> VekMonitor::sessionID(const std::string &blockID) const
{
    // A linear scan over all sessions; the first session whose set holds the block wins.
    for (const auto &[session, blocks] : m_sessionBlocks)
        if (blocks.count(blockID))
            return session;
    return std::nullopt;
}

void VekMonitor::show(const std::string &blockID, std::function<void(ShowOutcome)> done)
{
    // Queued on m_context, so done is never called from inside show() and is dropped if the
    // monitor is destroyed first.
    const auto finish = [this, done](ShowOutcome outcome) {
        QMetaObject::invokeMethod(
            &m_context, [done, outcome] { done(outcome); }, Qt::QueuedConnection);
    };
    const std::optional<std::string> session = sessionID(blockID);
    // Unavailable when no tool was found or the block has been seen in no session.
    if (!m_vekPath || !session) {
        finish(ShowOutcome::unavailable);
        return;
    }
    // Three commands run one after another: client ls finds the application client, session.select
    // runs through it, then focus; only the status of session.select decides the outcome.
    run({"client", "ls", "--json", "--autostart=false"}, [=, this](int32_t, std::string output) {
        const std::optional<VekParser::AppClient> client = VekParser::appClient(output);
        if (!client) {
            done(ShowOutcome::unavailable);
            return;
        }
        run({"do", "-C", client->clientID, "session.select", "session_id=" + *session},
            [=, this](int32_t selectStatus, std::string) {
                run({"focus", "-s", *session, blockID, "--autostart=false"}, [=, this](int32_t, std::string) {
                    // The application is activated whenever its pid is known, even when
                    // session.select failed.
                    if (client->pid)
                        m_activator->activate(*client->pid);
                    if (selectStatus != 0) {
                        log("vek: session.select refused (Remote Control is off in Vek settings)");
                        done(ShowOutcome::needsRemoteControl);
                    } else {
                        done(ShowOutcome::shown);
                    }
                });
            });
    });
}

void VekMonitor::stop()
{
    // m_stopped is set first so that any connect() already scheduled does nothing.
    m_stopped = true;
    settleReturn(Tell::nobody);
    if (!m_watcher)
        return;
    // The exit callback is cleared before terminating, so this end is neither logged nor followed
    // by a reconnect.
    m_watcher->onExit = nullptr;
    m_watcher->terminate();
}

void VekMonitor::openRemoteControlSettings(UrlOpener &opener, QObject *context, OpenDone done)
{
    // A URL that does not parse has the opener refuse it, so the failure is told like any other.
    opener.open(QUrl(remoteControlSettingsUrl()), context, std::move(done));
}

void VekMonitor::send(Update update)
{
    // Without owner callbacks, updates and log lines are dropped.
    if (onUpdate)
        onUpdate(update);
}

void VekMonitor::log(const std::string &message)
{
    if (onLog)
        onLog(message);
}

} // namespace tamb
