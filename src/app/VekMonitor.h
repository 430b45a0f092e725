#pragma once

#include "core/VekStatus.h"
#include "platform/UrlOpener.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace tamb {

class AppActivator;
class LineProcess;
class Scheduler;

// What the companion-tool monitor reports to its owner.
struct VekUpdate {
    // A program-status record of a block changed, or was listed in the watcher's first snapshot.
    struct Status {
        std::string blockID;
        VekStatus status;
        friend bool operator==(const Status &, const Status &) = default;
    };
    // Records of a block were removed.
    struct Removed {
        std::string blockID;
        std::vector<std::string> recordIDs;
        friend bool operator==(const Removed &, const Removed &) = default;
    };
    // A block closed, or its session ended: every record of the block is gone.
    struct BlockGone {
        std::string blockID;
        friend bool operator==(const BlockGone &, const BlockGone &) = default;
    };
    // The watcher printed its ready line.
    struct Connected {
        friend bool operator==(const Connected &, const Connected &) = default;
    };
    // The watcher ended.
    struct Disconnected {
        friend bool operator==(const Disconnected &, const Disconnected &) = default;
    };

    std::variant<Status, Removed, BlockGone, Connected, Disconnected> value;

    static VekUpdate status(std::string blockID, VekStatus status)
    {
        return {Status{std::move(blockID), std::move(status)}};
    }
    static VekUpdate removed(std::string blockID, std::vector<std::string> recordIDs)
    {
        return {Removed{std::move(blockID), std::move(recordIDs)}};
    }
    static VekUpdate blockGone(std::string blockID) { return {BlockGone{std::move(blockID)}}; }
    static VekUpdate connected() { return {Connected{}}; }
    static VekUpdate disconnected() { return {Disconnected{}}; }

    friend bool operator==(const VekUpdate &, const VekUpdate &) = default;
};

// The link to the companion terminal through its command-line tool `vek`: finds the tool, keeps one
// watcher process running (restarted with a growing delay when it fails or ends), turns its lines
// into updates, reads the tool's version, and brings a block to the front on request. Main thread
// only. Destroying the monitor drops its callbacks but leaves a running watcher child alone (that
// is stop()).
class VekMonitor {
public:
    using Update = VekUpdate;
    enum class ShowOutcome { shown, needsRemoteControl, unavailable };

    // The environment supplies HOME and TAMB_VEK for finding the tool.
    VekMonitor(std::unique_ptr<Scheduler> scheduler, std::unique_ptr<AppActivator> activator,
               QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
    ~VekMonitor();
    VekMonitor(const VekMonitor &) = delete;
    VekMonitor &operator=(const VekMonitor &) = delete;

    // Set by the owner before connect(). Every log message starts with "vek: ".
    std::function<void(const Update &)> onUpdate;
    std::function<void(const std::string &)> onLog;

    // True from the watcher's ready line until the watcher ends.
    bool isConnected() const { return m_isConnected; }
    // True from the end of a connected watcher until the first attempt after it has answered: with
    // its ready line, its end, a launch that failed or a tool that is gone, or no ready line within
    // the return limit. An owner may keep what the ended watcher's records held until then, so that
    // a watcher that comes straight back leaves no gap.
    bool isReturning() const { return m_returning; }
    // Called when the return ends without an update of its own (the launch failed, the tool is
    // gone, the limit passed); a ready line and an end are told as updates.
    std::function<void()> onReturnSettled;
    // True while the updates of one of the watcher's lines are being delivered: more lines may wait
    // behind it, so an owner can take a burst of them in one go at the end of the turn.
    bool isDeliveringLine() const { return m_deliveringLine; }
    // The path of the tool found by the last successful search; kept after the watcher ends.
    const std::optional<std::string> &vekPath() const { return m_vekPath; }
    // The tool's version text, read after the last ready line.
    const std::optional<std::string> &versionSummary() const { return m_versionSummary; }

    // The first attempt; later ones are scheduled by the monitor itself.
    void connect();
    // Ends the watcher without logging it or reconnecting; no further attempt is made.
    void stop();

    // Selects the block's session in the companion's application, focuses the block and brings the
    // application to the front. `done` is called later on the main thread, unless the monitor is
    // destroyed first.
    void show(const std::string &blockID, std::function<void(ShowOutcome)> done);
    std::optional<std::string> sessionID(const std::string &blockID) const;

    // The companion's remote-control settings, as opened for the user.
    static QString remoteControlSettingsUrl() { return QStringLiteral("vek://settings/server"); }
    // Opens them; `done` is told how the open went, later on the main thread, unless `context` is
    // destroyed first.
    static void openRemoteControlSettings(UrlOpener &opener, QObject *context, OpenDone done);

    // The path of the first candidate location that holds an executable file.
    static std::optional<std::string> locateVek(const QProcessEnvironment &environment);

    // How long a short tool command may run before it is killed and counted as failed.
    void setCommandTimeLimit(std::chrono::milliseconds limit) { m_commandTimeLimit = limit; }
    // How long a watcher launched after the end of a connected one may take to its ready line before
    // the return counts as failed.
    void setReturnTimeLimit(std::chrono::milliseconds limit) { m_returnLimit.setInterval(limit); }

private:
    void handle(const std::string &line);
    void watcherExited(int32_t status);
    void readVersion();
    void schedule(double delay, void (VekMonitor::*action)());
    void reconnectLater();
    enum class Tell { nobody, owner };
    void settleReturn(Tell tell);
    void send(Update update);
    void log(const std::string &message);
    void run(std::vector<std::string> arguments, std::function<void(int32_t status, std::string output)> then);

    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<AppActivator> m_activator;
    QProcessEnvironment m_environment;
    std::chrono::milliseconds m_commandTimeLimit;

    bool m_isConnected = false;
    bool m_deliveringLine = false;
    std::optional<std::string> m_vekPath;
    std::optional<std::string> m_versionSummary;
    std::unique_ptr<LineProcess> m_watcher;
    std::map<std::string, std::set<std::string>> m_sessionBlocks;
    // The blocks whose records were turned down for their overlong id, told of once each while the
    // watcher runs: by a hash of the id, which is too long to keep (two ids of one hash share their
    // one line).
    std::set<std::size_t> m_rejectedBlocks;
    double m_retryDelay = 2.0;
    bool m_stopped = false;
    bool m_returning = false;
    QTimer m_returnLimit;

    // Receiver of command results and of scheduled work: destroyed with the monitor, so that nothing
    // comes back to a monitor that is gone.
    QObject m_context;
};

} // namespace tamb
