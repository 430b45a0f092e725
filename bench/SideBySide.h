#pragma once

// What the end-to-end benchmarks share: the real tamb executable and the simplest peer (a small
// python holder of a logind inhibitor) started on the same private buses, each watching its own
// session directory, and the figures they print.

#include "TestBuses.h"
#include "fakes/FakeExecutables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tamb::bench {

// One watched session directory with one session file in it, written either whole beside the
// directory and renamed in (one event, as atomic writers do) or truncated and rewritten in place.
class SessionFile {
public:
    SessionFile(const QString &directory, const QString &stagingDirectory)
        : file_(QDir(directory).filePath(QStringLiteral("agent.json")).toStdString()),
          staged_(QDir(stagingDirectory).filePath(QStringLiteral("agent.json.new")).toStdString())
    {
        QDir().mkpath(directory);
        QDir().mkpath(stagingDirectory);
    }

    void write(const char *status, bool inPlace) const
    {
        const std::string json =
            "{\"pid\": " + std::to_string(::getpid()) + ", \"status\": \"" + status + "\", \"cwd\": \"/src/x\"}";
        if (inPlace) {
            tamb::test::writeFile(file_, json);
            return;
        }
        tamb::test::writeFile(staged_, json);
        if (std::rename(staged_.c_str(), file_.c_str()) != 0)
            std::abort();
    }

private:
    std::string file_;
    std::string staged_;
};

// tamb headless on the test buses, with its own home, cache and runtime directory, and a companion
// tool that is not there.
inline void startTamb(QProcess &tamb, const QString &executable, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), testing::buses().address(testing::Bus::System));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), testing::buses().address(testing::Bus::Session));
    environment.insert(QStringLiteral("TAMB_VEK"), QDir(home).filePath(QStringLiteral("no-vek")));
    // The user's own tamb, or another bench's, is not kept out by this one.
    environment.insert(QStringLiteral("TAMB_TEST_ACCOUNT_HOME"), home);
    tamb.setProcessEnvironment(environment);
    tamb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tamb.setStandardOutputFile(QProcess::nullDevice());
    tamb.start(executable, QStringList());
}

// The peer: `python3 PEER DIR`, holding logind's inhibitor as "peer" while a file in DIR says busy.
inline void startPeer(QProcess &peer, const QString &script, const QString &directory)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), testing::buses().address(testing::Bus::System));
    peer.setProcessEnvironment(environment);
    peer.setProcessChannelMode(QProcess::ForwardedChannels);
    peer.start(QStringLiteral("/usr/bin/python3"), {script, directory});
}

// The peer script given on the command line, else the one beside the source tree.
inline QString peerScript(const QString &given)
{
    if (!given.isEmpty())
        return given;
    const QString beside = QStringLiteral(TAMB_SOURCE_DIR "/../shared/peers/python-holder.py");
    return QFileInfo::exists(beside) ? QFileInfo(beside).canonicalFilePath() : QString();
}

inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index =
        std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

// The 1, 5 and 15 minute load averages, as /proc/loadavg gives them.
inline std::string loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.mid(0, 3).join(' ').toStdString();
}

} // namespace tamb::bench
