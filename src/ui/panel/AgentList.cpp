#include "ui/panel/AgentList.h"

#include "app/Controller.h"
#include "ui/look/Theme.h"
#include "ui/panel/AgentRowView.h"
#include "ui/panel/PanelTexts.h"
#include "ui/widgets/OverlayScrollBar.h"
#include "ui/widgets/TextLine.h"

#include <QCursor>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace tamb {

AgentList::AgentList(const Controller &controller, bool allowsScrolling, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_allowsScrolling(allowsScrolling)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    refresh(controller.now());
}

QString AgentList::emptyText() const
{
    return m_empty ? m_empty->text() : QString();
}

void AgentList::refresh(Date now)
{
    const std::vector<const AgentRow *> agents = listedAgents(m_controller.rows());
    if (agents.empty())
        showEmpty(QString::fromStdString(agentListEmptyText(m_controller.vekConnected())));
    else
        showRows(now);
}

void AgentList::followPointer()
{
    followPointer(QCursor::pos());
}

void AgentList::followPointer(QPoint pointer)
{
    // Within the part of the list that shows: a row scrolled out of sight is not under the pointer.
    const QWidget *window = m_scroll ? m_scroll->viewport() : static_cast<QWidget *>(this);
    const bool inList = window->isVisible() && window->rect().contains(window->mapFromGlobal(pointer));
    for (AgentRowView *row : m_rows)
        row->setHovering(inList && row->isVisible() && row->rect().contains(row->mapFromGlobal(pointer)));
}

void AgentList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A row lit without its entry (the list came in under a resting pointer, or after a slide over
    // it) never hears the pointer leave: every move over the window says where it is instead.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window()->windowHandle();
    if (m_window)
        m_window->installEventFilter(this);
}

void AgentList::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
}

bool AgentList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::MouseMove)
            followPointer(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        else if (event->type() == QEvent::Leave)
            for (AgentRowView *row : m_rows)
                row->setHovering(false);
    }
    return QWidget::eventFilter(watched, event);
}

void AgentList::showEmpty(const QString &text)
{
    dropStack();
    if (!m_empty) {
        auto *box = new QWidget(this);
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(16, 10, 16, 10);
        m_empty = new TextLine(Theme::font(12), Theme::tertiary(), box);
        layout->addWidget(m_empty);
        m_layout->addWidget(box);
        box->show();
    }
    m_empty->setText(text);
}

void AgentList::dropStack()
{
    if (!m_stack)
        return;
    if (m_scroll)
        delete m_scroll;
    else
        delete m_stack;
    m_stack = nullptr;
    m_scroll = nullptr;
    m_rows.clear();
}

void AgentList::showRows(Date now)
{
    if (m_empty) {
        delete m_empty->parentWidget();
        m_empty = nullptr;
    }
    const std::vector<const AgentRow *> agents = listedAgents(m_controller.rows());
    const bool scroll = m_allowsScrolling && static_cast<int>(agents.size()) >= scrollFromRows;
    if (m_stack && scroll != (m_scroll != nullptr))
        dropStack();
    if (!m_stack) {
        m_stack = new QWidget;
        auto *layout = new QVBoxLayout(m_stack);
        layout->setContentsMargins(6, 0, 6, 0);
        layout->setSpacing(1);
        if (scroll) {
            m_scroll = new QScrollArea(this);
            m_scroll->setFrameShape(QFrame::NoFrame);
            // Tab goes to the rows inside, not to the list as a whole.
            m_scroll->setFocusPolicy(Qt::NoFocus);
            m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_scroll->setWidgetResizable(true);
            m_scroll->setFixedHeight(scrollHeight);
            m_scroll->viewport()->setAutoFillBackground(false);
            // Drawn from the desktop's style, the bar would be a light stripe with arrows that
            // narrows the rows; the panel's own lies over their right edge.
            useOverlayScrollBar(m_scroll);
            m_scroll->setWidget(m_stack);
            m_stack->setAutoFillBackground(false);
            m_layout->addWidget(m_scroll);
            m_scroll->show();
        } else {
            m_stack->setParent(this);
            m_layout->addWidget(m_stack);
            m_stack->show();
        }
    }

    // Keep the views of rows that stay, in the controller's order; make the new ones.
    auto *layout = static_cast<QVBoxLayout *>(m_stack->layout());
    std::vector<AgentRowView *> kept;
    kept.reserve(agents.size());
    for (const AgentRow *row : agents) {
        auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                  [&](AgentRowView *view) { return view && view->row().id == row->id; });
        AgentRowView *view = nullptr;
        if (found != m_rows.end()) {
            view = *found;
            *found = nullptr;
            view->setRow(*row, now);
        } else {
            view = new AgentRowView(*row, now, m_stack);
            const std::string id = row->id;
            connect(view, &AgentRowView::open, this, [this, id] { Q_EMIT open(id); });
            // One row lit at a time: an entry whose row never heard the pointer leave wins.
            connect(view, &AgentRowView::hoveringChanged, this, [this, view](bool hovering) {
                if (!hovering)
                    return;
                for (AgentRowView *other : m_rows)
                    if (other && other != view)
                        other->setHovering(false);
            });
        }
        kept.push_back(view);
    }
    for (AgentRowView *gone : m_rows)
        delete gone;
    for (int i = 0; i < static_cast<int>(kept.size()); ++i) {
        if (layout->indexOf(kept[i]) != i) {
            layout->removeWidget(kept[i]);
            layout->insertWidget(i, kept[i]);
        }
        kept[i]->show();
    }
    m_rows = std::move(kept);
}

} // namespace tamb
