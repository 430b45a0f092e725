#pragma once

#include "core/Date.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;
class QWindow;

namespace tamb {

class AgentRowView;
class Controller;
class TextLine;

// The panel's list of agents, or one quiet text when none reports. Rows are kept by id: a change
// of the controller's rows updates them in place and only adds, drops or reorders what changed.
// From 8 agents on, when the panel allows it, the list scrolls inside a fixed height.
class AgentList : public QWidget {
    Q_OBJECT

public:
    static constexpr int scrollFromRows = 8;
    static constexpr int scrollHeight = 360;

    AgentList(const Controller &controller, bool allowsScrolling, QWidget *parent = nullptr);

    // The shown rows in order, and the empty text (null while rows are shown).
    std::vector<AgentRowView *> rowViews() const { return m_rows; }
    QString emptyText() const;
    bool scrolls() const { return m_scroll != nullptr; }

    // Re-reads the controller's rows; `now` dates the time tags.
    void refresh(Date now);
    // Lights the row under the pointer and no other, wherever the pointer's entries went.
    void followPointer();
    void followPointer(QPoint globalPosition);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void open(const std::string &id);

private:
    void showEmpty(const QString &text);
    void showRows(Date now);
    void dropStack();

    const Controller &m_controller;
    bool m_allowsScrolling;
    QVBoxLayout *m_layout = nullptr;
    TextLine *m_empty = nullptr;
    QWidget *m_stack = nullptr;
    QScrollArea *m_scroll = nullptr;
    std::vector<AgentRowView *> m_rows;
    QPointer<QWindow> m_window;
};

} // namespace tamb
