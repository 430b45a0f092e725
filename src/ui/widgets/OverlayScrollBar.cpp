#include "ui/widgets/OverlayScrollBar.h"

#include "ui/look/Theme.h"

#include <QAbstractScrollArea>
#include <QCommonStyle>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>

namespace tamb {

namespace {

// The strip overlaps the viewport by its whole extent, so the bar takes no width from the rows.
constexpr int extent = 8;         // the strip the bar takes over the content
constexpr double handleWidth = 4; // the visible handle, centred in the strip
constexpr int minimumHandle = 24;
constexpr double restingOpacity = 0.22;
constexpr double activeOpacity = 0.4;

// Only the scroll bar's parts; the rest is the common style's, which draws nothing of its own here.
class OverlayScrollStyle : public QCommonStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // A transient bar is one laid over the content.
        if (hint == SH_ScrollBar_Transient)
            return 1;
        return QCommonStyle::styleHint(hint, option, widget, returnData);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // All of the bar lies over the viewport, which keeps its full width.
        if (metric == PM_ScrollBarExtent || metric == PM_ScrollView_ScrollBarOverlap)
            return extent;
        // No gap between the viewport and the bar.
        if (metric == PM_ScrollView_ScrollBarSpacing)
            return 0;
        if (metric == PM_ScrollBarSliderMin)
            return minimumHandle;
        return QCommonStyle::pixelMetric(metric, option, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar)
            return QCommonStyle::subControlRect(control, option, sub, widget);
        const bool vertical = bar->orientation == Qt::Vertical;
        const QRect all = bar->rect;
        const int length = vertical ? all.height() : all.width();
        const int range = bar->maximum - bar->minimum;
        // With nothing to scroll the handle spans the whole length.
        int handle = length;
        if (range > 0) {
            // The handle's share is one page of the whole: a range of 300 and a page of 100 give
            // 0.25, so 50 px on a 200 px bar; it is kept at least minimumHandle long unless the
            // bar itself is shorter.
            const double share = double(bar->pageStep) / double(range + bar->pageStep);
            handle = std::clamp(int(length * share), std::min(minimumHandle, length), length);
        }
        // The handle travels over length − handle pixels; upsideDown reverses the direction.
        const int start =
            sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
        const auto along = [&](int from, int size) {
            return vertical ? QRect(all.x(), all.y() + from, all.width(), size)
                            : QRect(all.x() + from, all.y(), size, all.height());
        };
        switch (sub) {
        case SC_ScrollBarSlider: return along(start, handle);
        // The areas before and after the handle page the view when clicked.
        case SC_ScrollBarSubPage: return along(0, start);
        case SC_ScrollBarAddPage: return along(start + handle, length - start - handle);
        case SC_ScrollBarGroove: return all;
        default: return {}; // no arrow buttons, no first/last buttons
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar) {
            QCommonStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // Nothing to scroll draws nothing at all, not even a track.
        if (bar->maximum <= bar->minimum)
            return;
        // Brighter while the pointer is over the bar or the handle is the active part, as while
        // dragging.
        const bool active = (bar->state & State_MouseOver) || (bar->activeSubControls & SC_ScrollBarSlider);
        QRectF handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
        // The handle is narrowed to handleWidth, centred across the strip, and inset 2 px at each
        // end: an 8 px strip loses 2 px on each side.
        if (bar->orientation == Qt::Vertical)
            handle.adjust((handle.width() - handleWidth) / 2, 2, -(handle.width() - handleWidth) / 2, -2);
        else
            handle.adjust(2, (handle.height() - handleWidth) / 2, -2, -(handle.height() - handleWidth) / 2);
        // Save and restore leave the caller's painter as it was.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Theme::white(active ? activeOpacity : restingOpacity));
        painter->drawRoundedRect(handle, handleWidth / 2, handleWidth / 2);
        painter->restore();
    }
};

} // namespace

void useOverlayScrollBar(QAbstractScrollArea *area)
{
    // One style serves the area and both bars; parented to the area, it is deleted with it.
    auto *style = new OverlayScrollStyle;
    style->setParent(area);
    // The area asks its own style where its bars go; each bar asks its own how to draw itself.
    area->setStyle(style);
    area->verticalScrollBar()->setStyle(style);
    area->horizontalScrollBar()->setStyle(style);
    // Not opaque, so the content beneath shows through around the thin handle.
    area->verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

} // namespace tamb
