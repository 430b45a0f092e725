#pragma once

#include <QImage>
#include <QString>

namespace tamb {

class Controller;
class PanelNavigation;

// Images of the panel for people and tests without a desktop: the panel in the light and the dark
// scheme (the panel forces dark, so both show it as the user sees it) and a sheet of the eye in
// its three moods, written next to an output path.
//
// Usage:
//     renderSnapshot(controller, QStringLiteral("/tmp/p.png")); // p.light.png, p.dark.png, p.glyphs.png

struct SnapshotFiles {
    QString light;
    QString dark;
    QString glyphs;
};

// The three file names for an output path: its last extension replaced by ".light.png" and so on
// ("/tmp/a.b.png" gives "/tmp/a.b.light.png"; "/tmp/shot" gives "/tmp/shot.light.png").
SnapshotFiles snapshotFiles(const QString &path);

// The panel as it is for this navigation, still (no animation), at two pixels per logical pixel,
// on the opaque grey that stands in for the desktop behind it.
QImage renderPanelImage(Controller &controller, PanelNavigation &navigation);

// The eye in the moods awake, attention and resting, large and at tray size, black on white.
QImage renderGlyphSheet();

// Writes the three images (TAMB_SNAPSHOT_DRAWER opens the keep-awake drawer, TAMB_SNAPSHOT_EXPAND
// opens the page of the first row whose name starts with it) and logs "snapshot written next to "
// and the path, whatever happened to the files.
void renderSnapshot(Controller &controller, const QString &path);

} // namespace tamb
