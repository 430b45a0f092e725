#include "ui/tray/PanelWarmUp.h"

#include "ui/look/RendersStatically.h"
#include "ui/panel/PanelNavigation.h"
#include "ui/panel/PanelView.h"
#include "ui/tray/TambPanel.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <memory>

namespace tamb {

void warmUpPanel(Controller &controller)
{
    PanelNavigation navigation;
    PanelView panel(controller, navigation, true);
    // Nothing of it runs: no spinner frames, no timeline; it is only laid out and drawn.
    setRendersStatically(&panel, true);
    panel.fitToContent();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1;
    // Glyphs are cached per kind of surface: an opaque window (no compositor) and a translucent one.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage image(panel.size() * ratio, format);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        panel.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
}

void warmUpPanelWhenIdle(Controller &controller, TambPanel *window)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    // The first time the event loop is about to wait: start-up's own work is done by then.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, window, [once, window, &controller] {
        QObject::disconnect(*once);
        warmUpPanel(controller);
        if (!window->isVisible()) {
            window->prepareToShow();
            window->winId();
        }
    });
}

} // namespace tamb
