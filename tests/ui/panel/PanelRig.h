#pragma once

// A started controller on the engine's fakes with a panel navigation beside it, and helpers that
// report agents the way the companion's watcher and the Claude session files do.

#include "app/ControllerRig.h"
#include "app/VekMonitor.h"
#include "support/VekLines.h"
#include "support/WaitFor.h"
#include "ui/panel/PanelNavigation.h"
#include "ui/panel/PanelView.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <memory>
#include <string>

namespace tamb::test {

struct PanelRig {
    ControllerRig rig;
    PanelNavigation navigation;

    // With `withVek`, the companion tool is the tests' stand-in, whose watcher only says it is ready:
    // the companion counts as connected and reports nothing by itself.
    explicit PanelRig(bool withVek = false)
    {
        if (withVek) {
            QFile::link(QStringLiteral(TAMB_TESTS_DIR "/app/vek/fake-vek"),
                        QString::fromStdString(rig.path("no-such-vek")));
            writeFile(rig.path("watch.lines"), vekLine::ready() + "\n");
        }
        rig.controller->start();
    }
    ~PanelRig() { rig.controller->stop(); }

    Controller &controller() { return *rig.controller; }

    // Waits for the stand-in's watcher to be ready.
    bool connected()
    {
        return waitFor([this] { return controller().vekConnected(); }, std::chrono::seconds(30));
    }

    // One record of a companion block; an empty record id is the block's own record.
    void report(const std::string &block, const std::string &record, ProgramState state,
                std::optional<std::string> title = std::nullopt, std::optional<std::string> message = std::nullopt,
                std::optional<std::string> kind = std::nullopt, std::optional<int64_t> progress = std::nullopt)
    {
        VekStatus status;
        status.recordID = record;
        status.state = state;
        status.app = "builder";
        status.title = std::move(title);
        status.message = std::move(message);
        status.kind = std::move(kind);
        status.progress = progress;
        rig.vek->onUpdate(VekUpdate::status(block, status));
    }

    // A Claude session of a live process, working in `cwd` (no quotes or backslashes in it).
    void claudeSession(int32_t pid, const std::string &status, const std::string &name,
                       const std::string &cwd = "/src/x")
    {
        rig.liveness->alive.insert(pid);
        rig.writeSession(std::to_string(pid) + ".json",
                         "{\"pid\": " + std::to_string(pid) + ", \"status\": \"" + status + "\", \"name\": \"" + name
                             + "\", \"cwd\": \"" + cwd + "\"}");
        rig.sessionsChanged();
    }

    const AgentRow *row(const std::string &name)
    {
        for (const AgentRow &row : controller().rows())
            if (row.name == name)
                return &row;
        return nullptr;
    }
};

// A panel as the tray shows it, without putting a window on any screen.
inline std::unique_ptr<PanelView> openPanel(PanelRig &rig, bool allowsScrolling = true)
{
    auto panel = std::make_unique<PanelView>(rig.controller(), rig.navigation, allowsScrolling);
    panel->setAttribute(Qt::WA_DontShowOnScreen);
    panel->show();
    return panel;
}

// Where the rendered panels go, for a person to look at after the tests.
inline QString uiImagePath(const QString &name)
{
    QDir().mkpath(QStringLiteral(TAMB_UI_IMAGES_DIR));
    return QStringLiteral(TAMB_UI_IMAGES_DIR) + QLatin1Char('/') + name + QStringLiteral(".png");
}

} // namespace tamb::test
