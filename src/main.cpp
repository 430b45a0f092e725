// tamb: keeps the machine awake while AI coding agents work or wait for their user.

#include "app/Controller.h"
#include "app/LinuxEngine.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "platform/Paths.h"
#include "platform/linux/MallocTuning.h"

#include <QCoreApplication>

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

} // namespace

int main(int argc, char *argv[])
{
    tamb::tuneAllocatorForRepeatedPasses();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("tamb"));
    QCoreApplication::setApplicationName(QStringLiteral("tamb"));

    const tamb::Paths paths;
    const tamb::SingleInstance instance(paths.debugDirectory() + "/tamb.lock");
    if (!instance.acquired()) {
        if (instance.error().empty())
            std::fputs("tamb is already running\n", stderr);
        else
            std::fprintf(stderr, "tamb: %s\n", instance.error().c_str());
        return 1;
    }

    tamb::Controller controller(tamb::makeLinuxControllerParts(paths));
    tamb::TerminationSignals termination;
    QObject::connect(&termination, &tamb::TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    controller.start();
    if (const std::optional<double> minutes = snapshotHoldMinutes())
        controller.holdManually(*minutes * 60.0);

    app.exec();
    controller.stop();
    return 0;
}
