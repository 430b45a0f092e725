#pragma once

#include "app/VekMonitor.h"
#include "core/AgentRow.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QGridLayout;
class QVBoxLayout;

namespace tamb {

class Controller;
class LinkButton;
class RemoteMark;
class StatusMark;
class TextLine;
class TimeTag;
class UrlOpener;

// Everything known about one agent, in place of the list: a back link, the title line, the last
// message, the facts, the subagents and three actions ("Show in Vek", "Let it sleep", "Copy"),
// with a note when showing the block failed. The page keeps only whether it copied and the last
// outcome of "Show in Vek"; a page made afresh starts without either.
class AgentDetailPage : public QWidget {
    Q_OBJECT

public:
    AgentDetailPage(const AgentRow &row, Controller &controller, Date now, QWidget *parent = nullptr);

    const AgentRow &row() const { return m_row; }
    // Opens the companion's settings from the note that asks for Remote Control.
    void setOpener(UrlOpener &opener) { m_opener = &opener; }
    // The row again after a change of the controller's rows, or the timeline's new date.
    void setRow(const AgentRow &row, Date now);

    bool copied() const { return m_copied; }
    std::optional<VekMonitor::ShowOutcome> showOutcome() const { return m_showOutcome; }

    // The page's actions, as its links run them.
    void showInVek();
    void letItSleep();
    void copy();

    // The outcome of a "Show in Vek" arrived.
    void setShowOutcome(VekMonitor::ShowOutcome outcome);

    // For tests: the links shown, by title.
    LinkButton *link(const QString &title) const;

Q_SIGNALS:
    void back();
    // The page was built anew (a note, "Copied", a changed row): its height may differ.
    void contentChanged();

private:
    void rebuild();

    AgentRow m_row;
    Controller &m_controller;
    UrlOpener *m_opener = nullptr;
    Date m_now;
    bool m_copied = false;
    std::optional<VekMonitor::ShowOutcome> m_showOutcome;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace tamb
