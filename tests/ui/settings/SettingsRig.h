#pragma once

// A started controller on the engine's fakes, the settings window's ports beside it (a fake opener
// and launcher,
// a launch-at-login entry in the rig's own directory) and helpers to read the timeouts file.

#include "app/ControllerRig.h"
#include "core/ConfigFile.h"
#include "fakes/FakeProgramLauncher.h"
#include "fakes/FakeUrlOpener.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "support/WaitFor.h"
#include "ui/settings/SettingsView.h"
#include "ui/tools/Preview.h"

#include <QDir>
#include <QImage>

#include <memory>
#include <string>

namespace tamb::test {

struct SettingsRig {
    ControllerRig rig;
    FakeUrlOpener opener;
    FakeProgramLauncher launcher;
    XdgAutostartLoginItem loginItem{autostartEntry(), "/opt/tamb/bin/tamb"};

    explicit SettingsRig(const std::string &settingsText = "enabled",
                         ControllerRig::Commands commands = ControllerRig::Commands::linux_)
        : rig(settingsText, commands)
    {
        rig.controller->start();
    }
    ~SettingsRig() { rig.controller->stop(); }

    Controller &controller() { return *rig.controller; }
    SettingsPorts ports() { return SettingsPorts{loginItem, opener, launcher, {}}; }
    std::string autostartEntry() const { return rig.path("config/autostart/tamb.desktop"); }

    std::unique_ptr<SettingsView> view(bool allowsScrolling = true)
    {
        auto settings = std::make_unique<SettingsView>(controller(), ports(), allowsScrolling);
        settings->show();
        return settings;
    }

    // The timeouts as the file holds them now.
    PolicyConfig saved() const { return ConfigFile::parse(readFile(rig.configPath())).policy(); }
    void writeTimeouts(const PolicyConfig &config)
    {
        writeFile(rig.configPath(), ConfigFile(config).encoded());
        rig.controller->reloadConfig();
    }

    // The fake administrator prompt runs the script it is given, as root would, so a setup that
    // succeeds leaves the rule where the guard looks for it.
    void promptRunsTheScript()
    {
        rig.tools.addScript(
            "pkexec", "mkdir -p '" + rig.path("sudoers.d") + "'; echo rule > '" + rig.sudoersPath() + "'; exit 0");
    }
};

inline QImage renderImage(QWidget &widget)
{
    return renderWindowImage(widget);
}

inline bool saveUiImage(const QImage &image, const QString &name)
{
    QDir().mkpath(QStringLiteral(TAMB_UI_IMAGES_DIR));
    return image.save(QStringLiteral(TAMB_UI_IMAGES_DIR "/") + name);
}

} // namespace tamb::test
