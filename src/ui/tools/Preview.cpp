#include "ui/tools/Preview.h"

#include "app/Controller.h"
#include "ui/settings/AppWindow.h"
#include "ui/settings/SettingsView.h"
#include "ui/tools/Snapshot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>

namespace tamb {

QImage renderWindowImage(QWidget &window)
{
    // Layouts settle on their posted requests; an image taken before would show them half done.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    window.render(&image);
    return image;
}

QString settingsImageFile(const QString &path)
{
    // Named the way the snapshot names its images, so all of them stand side by side.
    const QString light = snapshotFiles(path).light;
    return light.left(light.size() - int(qstrlen("light.png"))) + QStringLiteral("settings.png");
}

std::unique_ptr<AppWindow> runPreview(Controller &controller, SettingsPorts ports, const QString &path)
{
    controller.refreshSleepSettings();
    controller.evaluate();
    controller.reloadConfig();

    auto window = std::make_unique<AppWindow>(
        QStringLiteral("tamb Settings"), [&controller, ports] { return new SettingsView(controller, ports, false); });
    window->show();

    const QString absolute = QFileInfo(path).absoluteFilePath();
    renderSnapshot(controller, absolute);
    // A file that cannot be written (a missing directory) is skipped, as the snapshot skips its own.
    renderWindowImage(*window->window()).save(settingsImageFile(absolute), "PNG");
    return window;
}

} // namespace tamb
