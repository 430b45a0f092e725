#include "SystemBus.h"

#include <utility>

namespace tamb {

namespace {

// How often the connection is looked at: what was lost with the bus is taken again within a few of
// these once the bus and its services are back.
constexpr int kCheckMs = 1000;

} // namespace

SystemBus::SystemBus(QDBusConnection connection, std::function<QDBusConnection()> connectAnew)
    : connection_(std::move(connection)), connectAnew_(std::move(connectAnew))
{
    if (!connectAnew_)
        return;
    connect(&check_, &QTimer::timeout, this, &SystemBus::check);
    check_.start(kCheckMs);
}

SystemBus::~SystemBus() = default;

void SystemBus::check()
{
    if (connection_.isConnected())
        return;
    if (!lostTold_) {
        lostTold_ = true;
        // The bus tells no owner change once it is gone: what it granted is lost now.
        Q_EMIT lost();
        return;
    }
    QDBusConnection fresh = connectAnew_();
    if (!fresh.isConnected())
        return;
    connection_ = fresh;
    lostTold_ = false;
    Q_EMIT replaced();
}

} // namespace tamb
