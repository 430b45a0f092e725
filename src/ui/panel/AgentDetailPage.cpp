/*
 * Shows one agent in full: a back link, the title line, the message, a grid of facts, the
 * subagents, the action links and the outcome note. rebuild() throws the old content widget away
 * and builds a new one from four things: m_row, m_now, m_copied and m_showOutcome. It then emits
 * contentChanged so the panel can take the new height. setRow, copy and setShowOutcome change that
 * state and rebuild. The texts come from AgentDetailTexts, so the clipboard summary matches the
 * page. Actions go to the Controller, and the outcome of "Show in Vek" comes back later through a
 * QPointer-guarded callback.
 */
#include "ui/panel/AgentDetailPage.h"

#include "app/Controller.h"
#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"
#include "ui/panel/AgentDetailTexts.h"
#include "ui/widgets/HoverButton.h"
#include "ui/widgets/LinkButton.h"
#include "ui/widgets/OpenFailureMessage.h"
#include "ui/widgets/RemoteMark.h"
#include "ui/widgets/StatusMark.h"
#include "ui/widgets/TextLine.h"
#include "ui/widgets/TimeTag.h"
#include "ui/widgets/WrappingText.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tamb {

namespace {

// The last message wraps to at most eight lines.
constexpr int messageMaxLines = 8;

// "‹ All agents": quieter than a link, the secondary colour whether hovered or not.
class BackLink : public HoverButton {
public:
    explicit BackLink(QWidget *parent) : HoverButton(parent)
    {
        setText(QStringLiteral("All agents"));
        setFont(Theme::font(11.5));
        setCursor(Qt::PointingHandCursor);
    }

    // Width is chevron + 3 px gap + text advance, rounded up: 7.2 + 3 + 52.4 = 62.6 gives 63.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        const QSizeF chevron = Symbols::size(QStringLiteral("chevron.left"), 9.5, QFont::DemiBold);
        return {static_cast<int>(std::ceil(chevron.width() + 3 + metrics.horizontalAdvance(text()))),
                static_cast<int>(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        const QFontMetricsF metrics(font());
        const QSizeF chevron = Symbols::size(QStringLiteral("chevron.left"), 9.5, QFont::DemiBold);
        // The chevron is centred vertically. The text baseline is placed at the centred line's top
        // plus its ascent, so glyphs sit centred too.
        Symbols::draw(painter, QRectF(0, (height() - chevron.height()) / 2, chevron.width(), chevron.height()),
                      QStringLiteral("chevron.left"), 9.5, QFont::DemiBold, Theme::secondary());
        painter.setPen(Theme::secondary());
        painter.drawText(QPointF(chevron.width() + 3, (height() - metrics.height()) / 2 + metrics.ascent()), text());
    }
};

constexpr int pageMarginX = 16;
constexpr int messagePaddingX = 11;
constexpr int messagePaddingY = 9;

// The agent's last message on a quiet wash; a blocked agent's gets an amber bar at its edge.
class MessageBox : public QWidget {
public:
    MessageBox(const QString &message, bool blocked, QWidget *parent) : QWidget(parent), m_blocked(blocked)
    {
        QColor colour = Theme::primary();
        // The message is drawn at 90 % of the primary colour's alpha, a little quieter than
        // titles.
        colour.setAlphaF(colour.alphaF() * 0.9);
        auto *text = new WrappingText(message, Theme::font(12), colour, this);
        text->setObjectName(QStringLiteral("message"));
        text->setMaxLines(messageMaxLines);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(messagePaddingX, messagePaddingY, messagePaddingX, messagePaddingY);
        layout->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::wash());
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
        if (m_blocked) {
            painter.setBrush(Theme::amber());
            // The amber bar is 2 px wide and inset 6 px at top and bottom: a 60 px box gets a 48
            // px bar.
            painter.drawRoundedRect(QRectF(0, 6, 2, height() - 12), 1, 1);
        }
    }

private:
    bool m_blocked;
};

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// Asked again on each call, and used only to abbreviate the project path in the facts.
std::string home()
{
    return QDir::homePath().toStdString();
}

} // namespace

AgentDetailPage::AgentDetailPage(const AgentRow &row, Controller &controller, Date now, QWidget *parent)
    : QWidget(parent), m_row(row), m_controller(controller), m_now(now)
{
    // Fixed vertically: the page's height follows its content's hint, which rebuild() refreshes
    // with updateGeometry().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout = new QVBoxLayout(this);
    // No margins here; the content widget carries the page's margins, so a rebuild replaces them
    // along with everything else.
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void AgentDetailPage::setRow(const AgentRow &row, Date now)
{
    // Nothing changed at all: no comparison of texts, no rebuild.
    if (row == m_row && now == m_now)
        return;
    // A tick that changes no text keeps the page as it is, and with it a selection in its texts.
    const bool sameTexts = row == m_row && timeTagContent(row, now) == timeTagContent(m_row, m_now)
        && detailFacts(row, now, home()) == detailFacts(m_row, m_now, home());
    // Stored even without a rebuild, so later comparisons and the actions use the newest row and
    // date.
    m_row = row;
    m_now = now;
    if (!sameTexts)
        rebuild();
}

LinkButton *AgentDetailPage::link(const QString &title) const
{
    // Returns the first link with that text. rebuild() detaches old content, so only the current
    // page's links are searched.
    for (LinkButton *button : findChildren<LinkButton *>())
        if (button->text() == title)
            return button;
    return nullptr;
}

void AgentDetailPage::rebuild()
{
    // The old content may hold the link whose click got here: let it finish before it goes.
    if (m_content) {
        m_content->hide();
        m_layout->removeWidget(m_content);
        // Detached from this page, so findChildren() and the layout no longer see it.
        // deleteLater() frees it once the event loop regains control.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    // Every widget built below is a child of this one, so dropping it drops the whole page at
    // once.
    m_content = new QWidget(this);
    auto *page = new QVBoxLayout(m_content);
    page->setContentsMargins(pageMarginX, 4, pageMarginX, 4);
    page->setSpacing(12);

    auto *backLink = new BackLink(m_content);
    connect(backLink, &QAbstractButton::clicked, this, &AgentDetailPage::back);
    page->addWidget(backLink, 0, Qt::AlignLeft);

    // Whether the row holds decides both the status mark's look and whether "Let it sleep" is
    // offered.
    const bool holding = m_row.holdUntil.has_value();
    auto *title = new QHBoxLayout;
    title->setSpacing(9);
    auto *mark = new StatusMark(m_content);
    mark->setMark(m_row.state, holding, m_row.progress);
    title->addWidget(mark, 0, Qt::AlignVCenter);
    auto *name = new TextLine(Theme::font(15, QFont::DemiBold), Theme::primary(), m_content);
    name->setText(text(m_row.name));
    title->addWidget(name, 1, Qt::AlignVCenter);
    if (m_row.isRemote)
        title->addWidget(new RemoteMark(m_content), 0, Qt::AlignVCenter);
    title->addSpacing(4);
    auto *time = new TimeTag(m_content);
    time->setContent(m_row, m_now);
    title->addWidget(time, 0, Qt::AlignVCenter);
    page->addLayout(title);

    // No box for a missing or empty message; a blocked agent's box gets the amber edge.
    if (m_row.message && !m_row.message->empty())
        page->addWidget(new MessageBox(text(*m_row.message), m_row.state == ProgramState::blocked, m_content));

    auto *facts = new QGridLayout;
    facts->setHorizontalSpacing(14);
    facts->setVerticalSpacing(6);
    // The value column takes the spare width so long values wrap, while labels keep their natural
    // width.
    facts->setColumnStretch(1, 1);
    int line = 0;
    // One grid line per fact, in detailFacts order; each label sits top-aligned beside its
    // possibly wrapped value.
    for (const DetailFact &fact : detailFacts(m_row, m_now, home())) {
        auto *label = new TextLine(Theme::font(11), Theme::tertiary(), m_content);
        label->setText(text(fact.label));
        facts->addWidget(label, line, 0, Qt::AlignLeft | Qt::AlignTop);
        facts->addWidget(new WrappingText(text(fact.value), Theme::font(11.5), Theme::secondary(), m_content), line, 1,
                         Qt::AlignTop);
        ++line;
    }
    page->addLayout(facts);

    // The subagent section, heading included, appears only when there are children.
    if (!m_row.children.empty()) {
        auto *children = new QVBoxLayout;
        children->setSpacing(5);
        auto *heading = new TextLine(Theme::font(11), Theme::tertiary(), m_content);
        heading->setText(QStringLiteral("Subagents"));
        children->addWidget(heading);
        for (const AgentRow::Child &child : m_row.children) {
            auto *childLine = new QHBoxLayout;
            childLine->setSpacing(8);
            auto *childMark = new StatusMark(m_content);
            childMark->setMark(child.state, child.holdUntil.has_value(), child.progress);
            childLine->addWidget(childMark, 0, Qt::AlignVCenter);
            auto *childTitle = new TextLine(Theme::font(12), Theme::primary(), m_content);
            childTitle->setText(text(child.title));
            childLine->addWidget(childTitle, 1, Qt::AlignVCenter);
            childLine->addSpacing(4);
            auto *state = new TextLine(Theme::font(11), Theme::tertiary(), m_content);
            state->setText(text(childStateText(child)));
            childLine->addWidget(state, 0, Qt::AlignVCenter);
            children->addLayout(childLine);
        }
        page->addLayout(children);
    }

    auto *actions = new QHBoxLayout;
    actions->setSpacing(14);
    // Only agents whose origin is the Vek variant get "Show in Vek".
    if (std::holds_alternative<AgentRow::Origin::Vek>(m_row.origin.value)) {
        auto *show = new LinkButton(QStringLiteral("Show in Vek"), QStringLiteral("arrow.up.forward.app"), m_content);
        connect(show, &QAbstractButton::clicked, this, &AgentDetailPage::showInVek);
        actions->addWidget(show);
    }
    if (holding) {
        auto *sleep = new LinkButton(QStringLiteral("Let it sleep"), QStringLiteral("moon.zzz"), m_content);
        sleep->setToolTip(text(letItSleepTooltip()));
        connect(sleep, &QAbstractButton::clicked, this, &AgentDetailPage::letItSleep);
        actions->addWidget(sleep);
    }
    // m_copied survives rebuilds, so after a copy the link reads "Copied" until the page is made
    // afresh.
    auto *copyLink = m_copied ? new LinkButton(QStringLiteral("Copied"), QStringLiteral("checkmark"), m_content)
                              : new LinkButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), m_content);
    connect(copyLink, &QAbstractButton::clicked, this, &AgentDetailPage::copy);
    actions->addWidget(copyLink);
    actions->addStretch(1);
    page->addLayout(actions);

    // The note shows the last outcome. needsRemoteControl adds a settings link, unavailable adds a
    // line, and any other outcome adds nothing.
    if (m_showOutcome == VekMonitor::ShowOutcome::needsRemoteControl) {
        auto *note = new QVBoxLayout;
        note->setSpacing(4);
        note->addWidget(new WrappingText(
            QStringLiteral("Vek focused the pane, but switching sessions needs Remote Control turned on in Vek."),
            Theme::font(11), Theme::secondary(), m_content));
        auto *settings = new LinkButton(QStringLiteral("Open Vek Settings"), QStringLiteral("gearshape"), m_content);
        connect(settings, &QAbstractButton::clicked, this, [this] {
            const QString url = VekMonitor::remoteControlSettingsUrl();
            // Without an opener, the failure message appears at once with the URL to open by hand.
            if (!m_opener) {
                showOpenFailure(OpenTarget::vekSettings, url);
                return;
            }
            // The panel may be closed by the time the opener has failed; the message needs none of it.
            VekMonitor::openRemoteControlSettings(*m_opener, QCoreApplication::instance(), [url](OpenOutcome outcome) {
                if (outcome == OpenOutcome::failed)
                    showOpenFailure(OpenTarget::vekSettings, url);
            });
        });
        note->addWidget(settings, 0, Qt::AlignLeft);
        page->addLayout(note);
    } else if (m_showOutcome == VekMonitor::ShowOutcome::unavailable) {
        page->addWidget(new WrappingText(QStringLiteral("Couldn't reach the Vek app."), Theme::font(11),
                                         Theme::secondary(), m_content));
    }

    m_layout->addWidget(m_content);
    m_content->show();
    updateGeometry();
    Q_EMIT contentChanged();
}

void AgentDetailPage::showInVek()
{
    // A row whose origin isn't Vek gets the "Couldn't reach" note instead of a call.
    const auto *vek = std::get_if<AgentRow::Origin::Vek>(&m_row.origin.value);
    if (!vek) {
        setShowOutcome(VekMonitor::ShowOutcome::unavailable);
        return;
    }
    // The outcome may arrive after the page is gone; the QPointer then reads null and the outcome
    // is dropped.
    QPointer<AgentDetailPage> page(this);
    m_controller.showInVek(vek->blockID, [page](VekMonitor::ShowOutcome outcome) {
        if (page)
            page->setShowOutcome(outcome);
    });
}

void AgentDetailPage::setShowOutcome(VekMonitor::ShowOutcome outcome)
{
    m_showOutcome = outcome;
    rebuild();
}

void AgentDetailPage::letItSleep()
{
    // A manual hold's row ends the manual hold instead of dismissing its sources.
    if (m_row.isManual()) {
        m_controller.cancelManualHold();
        return;
    }
    // The controller may rebuild this page while it works; keep what the steps need.
    const std::vector<RecordSource> sources = m_row.sources;
    const std::string name = m_row.name;
    Controller &controller = m_controller;
    // Dismiss first, then note it, then re-evaluate, so the new decision already reflects the
    // dismissal.
    controller.dismiss(sources);
    controller.note("dismissed " + name);
    controller.evaluate();
}

void AgentDetailPage::copy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text(copyText(m_row, m_now)));
    // Rebuilding after the flag is set is what turns the link into "Copied".
    m_copied = true;
    rebuild();
}

} // namespace tamb
