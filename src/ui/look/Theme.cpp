#include "ui/look/Theme.h"

#include "ui/look/EyeGlyph.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdint>
#include <limits>

namespace tamb::Theme {

QColor amber()
{
    return EyeGlyph::attentionColor();
}

QColor red()
{
    static const QColor colour = QColor::fromRgbF(1.0f, 0.42f, 0.37f, 1.0f);
    return colour;
}

QColor hairline()
{
    static const QColor colour = white(0.08);
    return colour;
}

QColor wash()
{
    static const QColor colour = white(0.05);
    return colour;
}

QColor washHover()
{
    static const QColor colour = white(0.08);
    return colour;
}

QColor focusRing()
{
    // Well above the 3:1 a focus indicator needs against the dark panel, hovered row or not.
    static const QColor colour = white(0.7);
    return colour;
}

QColor level(Level level)
{
    switch (level) {
    case Level::primary: return white(primaryOpacity);
    case Level::secondary: return white(secondaryOpacity);
    case Level::tertiary: return white(tertiaryOpacity);
    }
    return white(primaryOpacity);
}

QColor white(double opacity)
{
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, static_cast<float>(opacity));
}

QColor black(double opacity)
{
    return QColor::fromRgbF(0.0f, 0.0f, 0.0f, static_cast<float>(opacity));
}

QColor panelBackground()
{
    static const QColor colour = QColor::fromRgbF(0.11f, 0.11f, 0.11f, 1.0f);
    return colour;
}

QColor panelShade()
{
    static const QColor colour = black(0.28);
    return colour;
}

QColor panelWindowFill(bool translucent)
{
    QColor colour = panelBackground();
    colour.setAlphaF(translucent ? 0.88f : 1.0f);
    return colour;
}

QFont font(double pixelSize, QFont::Weight weight)
{
    // The application font is the desktop's general font unless the application pinned a family
    // (tests and snapshots do, so their images match on every machine).
    QFont result = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        ? QGuiApplication::font()
        : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // QFont takes pixel sizes only as integers; a point size keeps the fraction. Points become
    // logical pixels at the screen's logical dpi, which is what a widget's painter uses.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    result.setPointSizeF(pixelSize * 72.0 / dpi);
    result.setWeight(weight);
    result.setItalic(false);
    return result;
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

namespace {

// Whole units toward zero, held in range: only absurd hand-edited values reach the limits.
int64_t truncated(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double limit = 9.0e18;
    if (value >= limit)
        return static_cast<int64_t>(limit);
    if (value <= -limit)
        return -static_cast<int64_t>(limit);
    return static_cast<int64_t>(std::trunc(value));
}

} // namespace

QString duration(Date from, Date to)
{
    int64_t s = truncated(to - from);
    if (s < 0)
        s = 0;
    if (s <= 59)
        return QString::number(s) + QLatin1Char('s');
    if (s <= 3599)
        return QString::number(s / 60) + QLatin1Char('m');
    return QString::number(s / 3600) + QLatin1Char('h')
        + QStringLiteral("%1").arg((s / 60) % 60, 2, 10, QLatin1Char('0'));
}

bool endsNever(Date end, Date now)
{
    return end.isDistantFuture() || end - now > horizon;
}

QString longDuration(std::optional<Duration> seconds)
{
    if (!seconds || *seconds > horizon)
        return QStringLiteral("∞");
    const int64_t m = truncated(*seconds / 60);
    if (m <= 59)
        return QString::number(m) + QLatin1Char('m');
    const int64_t h = m / 60;
    const int64_t r = m % 60;
    if (r == 0)
        return QString::number(h) + QLatin1Char('h');
    return QString::number(h) + QStringLiteral("h ") + QString::number(r) + QLatin1Char('m');
}

} // namespace tamb::Theme

namespace tamb {

QString stateLabel(ProgramState state, const std::optional<std::string> &kind)
{
    switch (state) {
    case ProgramState::idle: return QStringLiteral("Idle");
    case ProgramState::working: return QStringLiteral("Working");
    case ProgramState::done: return QStringLiteral("Done");
    case ProgramState::blocked:
        return kind ? QStringLiteral("Needs ") + QString::fromStdString(*kind) : QStringLiteral("Needs you");
    case ProgramState::error: return QStringLiteral("Error");
    }
    return {};
}

} // namespace tamb
