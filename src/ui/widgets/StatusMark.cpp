/*
 * Maps an agent's state, hold and progress to a StatusMarkLook and shows it in a fixed square.
 * statusMarkLook chooses the look. setMark compares it with the current one and, on a change,
 * creates or deletes the Spinner and ProgressRing children so that only the child matching the
 * look's kind remains. It then centres that child with placeChild and repaints. paintEvent draws
 * the ring and symbol kinds itself and leaves the spinner and progress ring to their children.
 */
#include "ui/widgets/StatusMark.h"

#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"
#include "ui/widgets/ProgressRing.h"
#include "ui/widgets/Spinner.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace tamb {

using namespace Theme::Metrics;

namespace {

// Symbol looks are always bold. The name is read as Latin-1.
StatusMarkLook symbolLook(const char *name, double size, QColor colour)
{
    StatusMarkLook look;
    look.kind = StatusMarkLook::Kind::symbol;
    look.symbol = QString::fromLatin1(name);
    look.symbolSize = size;
    look.weight = QFont::Bold;
    look.colour = colour;
    return look;
}

// A default look is of the ring kind, so only its colour needs setting.
StatusMarkLook ringLook()
{
    StatusMarkLook look;
    look.colour = Theme::tertiary();
    return look;
}

} // namespace

StatusMarkLook statusMarkLook(ProgramState state, bool holding, std::optional<int64_t> progress)
{
    switch (state) {
    case ProgramState::idle: return ringLook();
    case ProgramState::working: {
        // Working without holding the computer awake shows the same dim ring as idle.
        if (!holding)
            return ringLook();
        StatusMarkLook look;
        // Working and holding with no progress value gets a spinner. Its colour stays default
        // because the spinner child does the drawing.
        if (!progress) {
            look.kind = StatusMarkLook::Kind::spinner;
            return look;
        }
        look.kind = StatusMarkLook::Kind::progressRing;
        constexpr int64_t low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
        // Clamps the 64-bit progress into int range before narrowing. For example, 5,000,000,000
        // becomes 2,147,483,647 instead of wrapping.
        look.progress = int(std::clamp(*progress, low, high));
        return look;
    }
    // Done, blocked and error are symbols coloured only while holding, and tertiary otherwise.
    case ProgramState::done: return symbolLook("checkmark", 9, holding ? Theme::secondary() : Theme::tertiary());
    case ProgramState::blocked: return symbolLook("diamond.fill", 8.5, holding ? Theme::amber() : Theme::tertiary());
    case ProgramState::error: return symbolLook("xmark", 8.5, holding ? Theme::red() : Theme::tertiary());
    }
    // Reached only for a state value outside the listed cases; it falls back to the dim ring.
    return ringLook();
}

StatusMark::StatusMark(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    // The idle look is set directly, without children. A later setMark(idle, false, …) therefore
    // compares equal and returns early.
    m_look = statusMarkLook(ProgramState::idle, false, std::nullopt);
}

StatusMark::StatusMark(ProgramState state, bool holding, std::optional<int64_t> progress, QWidget *parent)
    : StatusMark(parent)
{
    setMark(state, holding, progress);
}

QSize StatusMark::sizeHint() const
{
    return {int(statusMarkBox), int(statusMarkBox)};
}

void StatusMark::setMark(ProgramState state, bool holding, std::optional<int64_t> progress)
{
    const StatusMarkLook look = statusMarkLook(state, holding, progress);
    // Compares every field of the look. An unchanged mark touches no child and causes no repaint.
    if (look == m_look)
        return;
    m_look = look;
    // The spinner and the ring are children, so the spinner's frames repaint it alone and the ring
    // keeps its animation across progress changes.
    if (look.kind == StatusMarkLook::Kind::spinner) {
        if (!m_spinner)
            m_spinner = new Spinner(this);
        m_spinner->show();
    } else if (m_spinner) {
        delete m_spinner;
        m_spinner = nullptr;
    }
    if (look.kind == StatusMarkLook::Kind::progressRing) {
        // An existing ring is kept and only given the new value.
        if (!m_ring)
            m_ring = new ProgressRing(look.progress, this);
        m_ring->setProgress(look.progress);
        m_ring->show();
    } else if (m_ring) {
        delete m_ring;
        m_ring = nullptr;
    }
    // A newly made child sits at the top-left of the box until it is centred here.
    placeChild();
    update();
}

void StatusMark::resizeEvent(QResizeEvent *)
{
    // Re-centres the child whenever the box changes size.
    placeChild();
}

void StatusMark::placeChild()
{
    // Null pointers are skipped. Integer division rounds the offset down, so a 12 px box and a 9
    // px child give (12 - 9) / 2 = 1.
    for (QWidget *child : {static_cast<QWidget *>(m_spinner), static_cast<QWidget *>(m_ring)})
        if (child)
            child->move((width() - child->width()) / 2, (height() - child->height()) / 2);
}

void StatusMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    switch (m_look.kind) {
    case StatusMarkLook::Kind::ring: {
        // Stroked inside the 8 x 8 circle.
        const double inset = statusRingLine / 2;
        QRectF circle(0, 0, statusRingDiameter, statusRingDiameter);
        circle.moveCenter(box.center());
        painter.setPen(QPen(m_look.colour, statusRingLine));
        painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
        break;
    }
    case StatusMarkLook::Kind::symbol:
        Symbols::draw(painter, box, m_look.symbol, m_look.symbolSize, m_look.weight, m_look.colour);
        break;
    case StatusMarkLook::Kind::spinner:
    // These kinds paint nothing here; their child widgets draw over this empty box.
    case StatusMarkLook::Kind::progressRing: break;
    }
}

} // namespace tamb
