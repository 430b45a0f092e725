#include "ui/tools/Snapshot.h"

#include "app/Controller.h"
#include "ui/look/EyeGlyph.h"
#include "ui/look/RendersStatically.h"
#include "ui/look/Theme.h"
#include "ui/panel/PanelNavigation.h"
#include "ui/panel/PanelView.h"

#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QPainter>
#include <QtGlobal>

#include <array>

namespace tamb {

namespace {

constexpr qreal scale = 2;

// The last extension of the last path component; a name that only starts with a dot has none.
QString withoutExtension(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1 || dot == path.size() - 1)
        return path;
    return path.left(dot);
}

void writePng(const QImage &image, const QString &file)
{
    if (image.isNull())
        return;
    // A file that cannot be written is skipped like an image that cannot be made.
    image.save(file, "PNG");
}

void prepare(PanelNavigation &navigation, const Controller &controller)
{
    navigation.setKeepAwakeOpen(qEnvironmentVariableIsSet("TAMB_SNAPSHOT_DRAWER"));
    if (!qEnvironmentVariableIsSet("TAMB_SNAPSHOT_EXPAND"))
        return;
    const std::string prefix = qEnvironmentVariable("TAMB_SNAPSHOT_EXPAND").toStdString();
    for (const AgentRow &row : controller.rows()) {
        if (row.name.compare(0, prefix.size(), prefix) == 0) {
            navigation.setSelected(row.id);
            return;
        }
    }
}

} // namespace

SnapshotFiles snapshotFiles(const QString &path)
{
    const QString base = withoutExtension(path);
    return {base + QStringLiteral(".light.png"), base + QStringLiteral(".dark.png"),
            base + QStringLiteral(".glyphs.png")};
}

QImage renderPanelImage(Controller &controller, PanelNavigation &navigation)
{
    PanelView panel(controller, navigation, false);
    setRendersStatically(&panel, true);
    // Shown as the live panel is, only never on a screen: its layout is the live one to the pixel
    // (a widget never shown leaves its inner layouts unsettled). Still, so no timer or slide runs.
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.show();
    panel.fitToContent();
    const QSize size = panel.size();
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Theme::panelBackground());
    QPainter painter(&image);
    panel.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

QImage renderGlyphSheet()
{
    constexpr double padding = 20;
    constexpr double between = 24;
    constexpr double eyeWidth = 80;
    constexpr double eyeHeight = eyeWidth * EyeGlyph::boxHeight / EyeGlyph::boxWidth;
    constexpr double inCell = 10;
    constexpr std::array moods = {EyeGlyph::Mood::awake, EyeGlyph::Mood::attention, EyeGlyph::Mood::resting};
    const QSizeF size(padding * 2 + eyeWidth * moods.size() + between * (moods.size() - 1),
                      padding * 2 + eyeHeight + inCell + EyeGlyph::boxHeight);

    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    double x = padding;
    for (EyeGlyph::Mood mood : moods) {
        EyeGlyph::draw(painter, QRectF(x, padding, eyeWidth, eyeHeight), mood, 1.6, Qt::black);
        // The tray's drawing at its own size; black like a template image on a light menu bar.
        const QRectF tray(x + (eyeWidth - EyeGlyph::boxWidth) / 2, padding + eyeHeight + inCell, EyeGlyph::boxWidth,
                          EyeGlyph::boxHeight);
        EyeGlyph::draw(painter, tray, mood, EyeGlyph::menuBarLineWidth, Qt::black);
        x += eyeWidth + between;
    }
    painter.end();
    return image;
}

void renderSnapshot(Controller &controller, const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const SnapshotFiles files = snapshotFiles(absolute);
    // The panel is dark in both schemes; each image still gets its own fresh navigation.
    for (const QString &file : {files.light, files.dark}) {
        PanelNavigation navigation;
        prepare(navigation, controller);
        writePng(renderPanelImage(controller, navigation), file);
    }
    writePng(renderGlyphSheet(), files.glyphs);
    controller.note("snapshot written next to " + absolute.toStdString());
}

} // namespace tamb
