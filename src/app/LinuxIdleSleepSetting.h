#pragma once

#include "platform/IdleSleepSetting.h"
#include "platform/linux/BusName.h"
#include "platform/linux/SystemBus.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace tamb {

// Where the setting is looked for besides the buses.
struct IdleSleepPlaces {
    QString gsettings = QStringLiteral("/usr/bin/gsettings");
    // The user's configuration directory (XDG_CONFIG_HOME), where KDE keeps its power profiles.
    QString configDirectory;
    // XDG_CURRENT_DESKTOP.
    QString currentDesktop;

    static IdleSleepPlaces fromEnvironment();
};

// The idle-sleep setting of the desktop's power manager that runs (the one whose name is on the
// session bus, followed from the bus's announcements), for the power source asked about, and
// systemd-logind's IdleAction. Nothing here waits: the bus calls are asynchronous, GSettings is read
// by a `gsettings` child with a time limit, xfconf over its bus interface, and KDE's profiles from
// two small files.
class LinuxIdleSleepSetting : public QObject, public IdleSleepSetting {
    Q_OBJECT

public:
    LinuxIdleSleepSetting(QDBusConnection sessionBus, std::shared_ptr<SystemBus> systemBus,
                          IdleSleepPlaces places = IdleSleepPlaces::fromEnvironment());

    void read(bool onAC, std::function<void(IdleSleep)> done) override;

private:
    using Done = std::function<void(IdleSleep)>;

    // The power managers' names that have an owner, as the bus announced them; none while one of
    // them is not known yet.
    std::optional<QStringList> ownedPowerManagerNames();
    void readDesktop(const QStringList &busNames, bool onAC, Done done);
    void readGSettings(const char *schema, IdleSleep (*reader)(const IdleSleepReading::Settings &, bool), bool onAC,
                       Done done);
    void readXfconf(bool onAC, Done done);
    IdleSleep readPlasma(bool onAC) const;
    // Asks logind only where its answer can still make "never": an answer of the desktop's other
    // than that stands.
    void withLogind(IdleSleep desktop, Done done);

    QDBusConnection sessionBus_;
    std::shared_ptr<SystemBus> systemBus_;
    IdleSleepPlaces places_;
    // Followed from the bus's announcements, so that a read asks the bus nothing.
    std::vector<std::unique_ptr<BusName>> powerManagers_;
    // logind takes IdleAction from its configuration, which changes only when an administrator edits
    // it and logind starts again or reloads: its answer is kept this long, so that a heartbeat asks
    // the system bus nothing.
    static constexpr std::chrono::minutes logindRecheck{5};
    std::optional<IdleSleep> logindAnswer_;
    QElapsedTimer logindAnswerAge_;
};

} // namespace tamb
