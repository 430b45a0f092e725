// tamb: keeps the machine awake while AI coding agents work or wait for their user.

#include "app/Controller.h"
#include "app/LinuxEngine.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "platform/Paths.h"
#include "platform/linux/MallocTuning.h"

#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The minutes of TAMB_SNAPSHOT_HOLD, when the whole text reads as a number.
std::optional<double> snapshotHoldMinutes()
{
    const QByteArray value = qgetenv("TAMB_SNAPSHOT_HOLD");
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double minutes = QString::fromUtf8(value).toDouble(&ok);
    // An endless or undefined hold time is not a number of minutes.
    if (!ok || !std::isfinite(minutes * 60.0))
        return std::nullopt;
    return minutes;
}

// The closed-lid guard's tools. The fault tests build this program a second time with
// TAMB_TEST_LID_TOOLS, to run it against stand-ins of sudo and systemctl in a directory that the
// environment names; tamb itself always uses the system's own.
tamb::LinuxPaths lidTools()
{
#ifdef TAMB_TEST_LID_TOOLS
    const std::string dir = qEnvironmentVariable("TAMB_TEST_LID_TOOLS").toStdString();
    tamb::LinuxPaths paths;
    paths.sudoersPath = dir + "/sudoers.d/tamb";
    paths.sudoPath = dir + "/sudo";
    paths.systemctlPath = dir + "/systemctl";
    paths.pkexecPath = dir + "/pkexec";
    // The settings too come from the stand-in systemctl, not from the system's unit directories.
    paths.unitRoot.clear();
    return paths;
#else
    return {};
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    tamb::tuneAllocatorForRepeatedPasses();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("tamb"));
    QCoreApplication::setApplicationName(QStringLiteral("tamb"));

    const tamb::Paths paths;
    // Best effort: tamb runs without its debug files where the cache can't be written.
    QDir().mkpath(QString::fromStdString(paths.debugDirectory()));
    const tamb::SingleInstance instance(tamb::singleInstanceLockPaths(paths.runtimeDirectory(), paths.debugDirectory()));
    if (instance.heldElsewhere()) {
        std::fputs("tamb is already running\n", stderr);
        return 1;
    }
    // Keeping the machine awake matters more than keeping a second tamb out.
    if (!instance.acquired())
        std::fprintf(stderr, "tamb: %s; running without the single-instance lock\n", instance.error().c_str());

    tamb::Controller controller(tamb::makeLinuxControllerParts(paths, lidTools()));
    tamb::TerminationSignals termination;
    QObject::connect(&termination, &tamb::TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    controller.start();
    if (const std::optional<double> minutes = snapshotHoldMinutes())
        controller.holdManually(*minutes * 60.0);

    app.exec();
    controller.stop();
    return 0;
}
