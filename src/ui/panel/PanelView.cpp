#include "ui/panel/PanelView.h"

#include "app/Controller.h"
#include "ui/look/RendersStatically.h"
#include "ui/look/Theme.h"
#include "ui/panel/ActiveHoldStrip.h"
#include "ui/panel/AgentDetailPage.h"
#include "ui/panel/AgentList.h"
#include "ui/panel/FooterView.h"
#include "ui/panel/HeaderView.h"
#include "ui/panel/KeepAwakeDrawer.h"
#include "ui/panel/LidRow.h"
#include "ui/panel/PageSlide.h"
#include "ui/panel/PanelNavigation.h"
#include "ui/widgets/FocusRing.h"
#include "ui/widgets/FooterButton.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamb {

namespace {

// A full-width 1 px separator.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::hairline()); }
};

// Pages are replaced from inside their own signals (a click on "All agents", "Let it sleep"), so
// the old one goes once the event that got here has finished.
void retire(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// Activates every layout below `root`, the innermost first: each one that changed tells the one
// around it as it activates, so when the walk reaches the top every size hint is current. Nothing
// waits for the layout requests Qt posts from level to level.
void activateLayouts(QWidget *root, QObject *watcher)
{
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (auto it = widgets.crbegin(); it != widgets.crend(); ++it) {
        if (QLayout *layout = (*it)->layout()) {
            // Whatever changes inside later asks the panel first.
            (*it)->installEventFilter(watcher);
            layout->activate();
        }
    }
    root->layout()->activate();
}

// The widgets Tab reaches under `widget`, in the order of the layouts that place them: the panel's
// layouts run top to bottom and left to right, so this is reading order whatever the order in
// which the sections were built. Windows of their own (a menu) are not part of it.
void collectFocusable(QWidget *widget, QList<QWidget *> &order);

void collectFocusable(QLayout *layout, QList<QWidget *> &order)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            collectFocusable(widget, order);
        else if (QLayout *inner = item->layout())
            collectFocusable(inner, order);
    }
}

void collectFocusable(QWidget *widget, QList<QWidget *> &order)
{
    if (widget->isHidden() || !widget->isEnabled() || widget->isWindow())
        return;
    if (widget->focusPolicy() & Qt::TabFocus)
        order.append(widget);
    if (auto *area = qobject_cast<QScrollArea *>(widget)) {
        if (area->widget())
            collectFocusable(area->widget(), order);
    } else if (widget->layout()) {
        collectFocusable(widget->layout(), order);
    } else {
        // Placed by hand (a line of baseline-aligned pieces): in the order they were added.
        for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            collectFocusable(child, order);
    }
}

} // namespace

PanelView::PanelView(Controller &controller, PanelNavigation &navigation, bool allowsScrolling, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_navigation(navigation), m_allowsScrolling(allowsScrolling)
{
    // The panel is dark whatever the desktop's theme; text that takes the palette is white.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Theme::primary());
    palette.setColor(QPalette::Text, Theme::primary());
    palette.setColor(QPalette::ButtonText, Theme::primary());
    palette.setColor(QPalette::Highlight, Theme::white(0.25));
    palette.setColor(QPalette::HighlightedText, Theme::primary());
    setPalette(palette);
    setFixedWidth(width);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_header = new HeaderView(controller, this);
    stack->addWidget(m_header);
    stack->addWidget(new Hairline(this));

    auto *middle = new QWidget(this);
    m_middle = new QVBoxLayout(middle);
    m_middle->setContentsMargins(0, 8, 0, 8);
    m_middle->setSpacing(0);
    stack->addWidget(middle);
    stack->addWidget(new Hairline(this));

    auto *controls = new QWidget(this);
    m_controls = new QVBoxLayout(controls);
    m_controls->setContentsMargins(16, 12, 16, 12);
    m_controls->setSpacing(10);
    stack->addWidget(controls);
    m_lidRow = new LidRow(controller, navigation, controls);
    m_controls->addWidget(m_lidRow);
    stack->addWidget(new Hairline(this));

    auto *footer = new QWidget(this);
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(10, 7, 10, 7);
    m_footer = new FooterView(controller, navigation, footer);
    footerLayout->addWidget(m_footer);
    stack->addWidget(footer);

    connect(&controller, &Controller::rowsChanged, this, &PanelView::refreshMiddle);
    connect(&controller, &Controller::vekConnectedChanged, this, &PanelView::refreshMiddle);
    connect(&navigation, &PanelNavigation::selectedChanged, this, &PanelView::refreshMiddle);
    // The manual hold lives in the store; its strip comes and goes with it.
    connect(&controller, &Controller::storeChanged, this, &PanelView::refreshControls);
    connect(&controller, &Controller::rowsChanged, this, &PanelView::refreshControls);
    connect(&navigation, &PanelNavigation::keepAwakeOpenChanged, this, &PanelView::refreshControls);

    m_focusRing = new FocusRing(this, Theme::Metrics::focusRingRadius);

    m_timeline.setInterval(timelineMs);
    connect(&m_timeline, &QTimer::timeout, this, &PanelView::tick);

    refreshMiddle();
    refreshControls();
    fitToContent();
}

void PanelView::setOpener(UrlOpener &opener)
{
    m_opener = &opener;
    m_footer->setOpener(opener);
    if (m_detail)
        m_detail->setOpener(opener);
}

std::optional<AgentRow> PanelView::selectedRow() const
{
    const std::optional<std::string> &selected = m_navigation.selected();
    if (!selected)
        return std::nullopt;
    for (const AgentRow &row : m_controller.rows())
        if (row.id == *selected)
            return row;
    return std::nullopt;
}

void PanelView::navigate(std::optional<std::string> id)
{
    m_navigation.setSelected(std::move(id));
}

void PanelView::refreshMiddle()
{
    const Date now = m_controller.now();
    const std::optional<AgentRow> selected = selectedRow();
    QWidget *section = m_middle->parentWidget();
    // Only a panel on screen slides; snapshots and the first build show the page at once.
    const bool slides = isVisible() && !rendersStatically(this) && (m_list || m_detail);
    QWidget *leaving = nullptr;
    if (selected) {
        if (m_detail && m_detail->row().id == selected->id) {
            m_detail->setRow(*selected, now);
            fitToContent();
            return;
        }
        leaving = m_list ? static_cast<QWidget *>(m_list) : m_detail;
        m_list = nullptr;
        m_detail = new AgentDetailPage(*selected, m_controller, now, section);
        if (m_opener)
            m_detail->setOpener(*m_opener);
        connect(m_detail, &AgentDetailPage::back, this, [this] { navigate(std::nullopt); });
        // A note, a copied label or a new row changes the page's height: the panel follows at once.
        connect(m_detail, &AgentDetailPage::contentChanged, this, &PanelView::fitToContent);
    } else {
        if (m_list) {
            m_list->refresh(now);
            fitToContent();
            return;
        }
        leaving = m_detail;
        m_detail = nullptr;
        m_list = new AgentList(m_controller, m_allowsScrolling, section);
        connect(m_list, &AgentList::open, this, [this](const std::string &id) { navigate(id); });
    }

    const QPixmap before = slides ? PageSlide::picture(leaving) : QPixmap();
    const QPoint beforeAt = leaving ? leaving->pos() : QPoint();
    const bool keyboard = releaseFocusFrom(leaving);
    retire(leaving);
    QWidget *arriving = m_list ? static_cast<QWidget *>(m_list) : m_detail;
    m_middle->addWidget(arriving);
    arriving->show();
    fitToContent();
    if (keyboard)
        focusFirstIn(arriving, nullptr);
    // The rows are new: the one under the pointer is lit, as if the pointer had just come.
    listFollowsPointer();
    if (slides && !before.isNull()) {
        auto *slide = new PageSlide(section, before, beforeAt, arriving,
                                    m_detail ? PageSlide::Direction::forward : PageSlide::Direction::back);
        connect(slide, &PageSlide::finished, this, &PanelView::listFollowsPointer);
    }
}

void PanelView::listFollowsPointer()
{
    if (m_list && isVisible())
        m_list->followPointer();
}

void PanelView::refreshControls()
{
    const KeepAwake wanted = m_controller.manualHold() ? KeepAwake::strip
        : m_navigation.keepAwakeOpen()                 ? KeepAwake::drawer
                                                       : KeepAwake::none;
    if (wanted == m_keepAwakeKind)
        return;
    m_keepAwakeKind = wanted;
    const bool keyboard = releaseFocusFrom(m_keepAwake);
    retire(m_keepAwake);
    m_keepAwake = nullptr;
    QWidget *section = m_controls->parentWidget();
    if (wanted == KeepAwake::strip)
        m_keepAwake = new ActiveHoldStrip(m_controller, section);
    else if (wanted == KeepAwake::drawer)
        m_keepAwake = new KeepAwakeDrawer(m_controller, m_navigation, section);
    if (m_keepAwake) {
        m_controls->insertWidget(0, m_keepAwake);
        m_keepAwake->show();
    }
    fitToContent();
    if (keyboard)
        focusFirstIn(m_keepAwake, m_footer->keepAwakeButton());
    if (m_keepAwake && isVisible() && !rendersStatically(this))
        new PageSlide(section, QPixmap(), QPoint(), m_keepAwake, PageSlide::Direction::rise);
}

void PanelView::tick()
{
    m_header->refresh();
    refreshMiddle();
    // A hold that ran out changes what the controls section and the footer offer; the strip or
    // drawer that stays moves its times with this tick, the panel's only timer.
    refreshControls();
    if (auto *strip = qobject_cast<ActiveHoldStrip *>(m_keepAwake))
        strip->refresh();
    else if (auto *drawer = qobject_cast<KeepAwakeDrawer *>(m_keepAwake))
        drawer->refresh();
    m_footer->refresh();
}

QSize PanelView::sizeHint() const
{
    return {width, layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : layout()->sizeHint().height()};
}

void PanelView::fitToContent()
{
    // Fitting lays out, and laying out may ask for a fit again.
    if (m_fitting)
        return;
    m_fitting = true;
    activateLayouts(this, this);
    const int height = sizeHint().height();
    m_fitting = false;
    if (height == this->height() && minimumHeight() == height)
        return;
    setFixedHeight(height);
    Q_EMIT heightChanged(height);
}

bool PanelView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitToContent();
    return handled;
}

bool PanelView::eventFilter(QObject *watched, QEvent *event)
{
    // A size changed somewhere inside: the whole panel is laid out again now, not level by level
    // over the next turns of the event loop, so no page is ever drawn squeezed. A layout that the
    // last fit already laid out has nothing new to tell.
    if (event->type() == QEvent::LayoutRequest) {
        QLayout *layout = watched->isWidgetType() ? static_cast<QWidget *>(watched)->layout() : nullptr;
        if (layout && layout->activate())
            fitToContent();
    }
    return QWidget::eventFilter(watched, event);
}

bool PanelView::releaseFocusFrom(QWidget *leaving)
{
    QWidget *focus = window()->focusWidget();
    if (!leaving || !focus || (focus != leaving && !leaving->isAncestorOf(focus)))
        return false;
    // Held by the panel meanwhile, so Qt does not pass it to whatever control comes next.
    setFocus(Qt::OtherFocusReason);
    return true;
}

void PanelView::focusFirstIn(QWidget *arriving, QWidget *fallback)
{
    for (QWidget *control : focusOrder()) {
        if (arriving && arriving->isAncestorOf(control)) {
            control->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (fallback && fallback->isVisibleTo(this))
        fallback->setFocus(Qt::TabFocusReason);
}

QList<QWidget *> PanelView::focusOrder() const
{
    QList<QWidget *> order;
    collectFocusable(layout(), order);
    return order;
}

bool PanelView::focusNextPrevChild(bool next)
{
    const QList<QWidget *> order = focusOrder();
    if (order.isEmpty())
        return false;
    const qsizetype at = order.indexOf(focusWidget());
    // From nowhere, Tab starts at the top and Shift+Tab at the bottom; both go round at the ends.
    qsizetype to = 0;
    if (at < 0)
        to = next ? 0 : order.size() - 1;
    else
        to = (at + (next ? 1 : order.size() - 1)) % order.size();
    QWidget *target = order[to];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Into view in the list that scrolls, and in the window's own scrolling where the screen is low.
    for (QWidget *widget = target->parentWidget(); widget; widget = widget->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(widget))
            area->ensureWidgetVisible(target);
    return true;
}

void PanelView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::panelShade());
}

void PanelView::showEvent(QShowEvent *)
{
    // Built just now, the panel is current; shown again after a while, it catches up first.
    if (m_shownBefore)
        tick();
    m_shownBefore = true;
    // The keyboard's keys come to the panel from the start, so the first Tab finds the first
    // control; no control is chosen before the user asks.
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
    m_timeline.start();
}

void PanelView::hideEvent(QHideEvent *)
{
    m_timeline.stop();
}

} // namespace tamb
