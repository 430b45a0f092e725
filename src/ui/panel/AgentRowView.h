#pragma once

#include "core/AgentRow.h"

#include <QWidget>

namespace tamb {

class RemoteMark;
class StatusLine;
class StatusMark;
class TextLine;
class TimeTag;

// One agent in the panel's list: its state mark, name, remote mark and time tag, the status line
// and, with subagents, a third line. The whole padded rectangle is the hit area; a click emits
// open(), and so do Return, Enter and Space once Tab has reached it. Hovering lays a wash behind it.
class AgentRowView : public QWidget {
    Q_OBJECT

public:
    AgentRowView(const AgentRow &row, Date now, QWidget *parent = nullptr);

    const AgentRow &row() const { return m_row; }
    // In place, for a row with the same id and for the timeline's ticks.
    void setRow(const AgentRow &row, Date now);
    bool hovering() const { return m_hovering; }
    // Lit or not, as the pointer is over the row or not.
    void setHovering(bool hovering);

Q_SIGNALS:
    void open();
    void hoveringChanged(bool hovering);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AgentRow m_row;
    Date m_now;
    bool m_hovering = false;
    StatusMark *m_mark = nullptr;
    TextLine *m_name = nullptr;
    RemoteMark *m_remote = nullptr;
    TimeTag *m_time = nullptr;
    StatusLine *m_status = nullptr;
    TextLine *m_children = nullptr;
};

} // namespace tamb
