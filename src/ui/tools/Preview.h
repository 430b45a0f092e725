#pragma once

#include <QImage>
#include <QString>

#include <memory>

class QWidget;

namespace tamb {

class AppWindow;
class Controller;
struct SettingsPorts;

// Preview mode, for a look at the interface without running the engine: the settings window at
// its full height titled "tamb Settings", and at once the snapshot images of the panel beside
// `path` plus the settings window's own image ("<base>.settings.png"). The controller reads the
// sleep settings, evaluates and loads the timeouts file, and nothing else starts: no monitor, no
// inhibitor, no tray icon. The window stays open as long as the returned object lives.
std::unique_ptr<AppWindow> runPreview(Controller &controller, SettingsPorts ports, const QString &path);

// A window as it is now, at two pixels per logical pixel, once its layouts have settled.
QImage renderWindowImage(QWidget &window);

// The settings window's image for an output path: its last extension replaced by ".settings.png".
QString settingsImageFile(const QString &path);

} // namespace tamb
