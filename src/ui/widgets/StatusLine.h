#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace tamb {

struct AgentRow;

// An agent's one-line status: its message, its state's label, or, for an error or a blocked agent
// with a message, the coloured label, two blanks and the message.
struct StatusText {
    QString label;                     // empty when the message stands alone
    std::optional<QColor> labelColour; // red for error, amber for blocked; else the line's colour
    QString message;                   // empty when there is none

    QString text() const;
    friend bool operator==(const StatusText &, const StatusText &) = default;
};

StatusText statusText(const AgentRow &row);

// The status text in 11.5 px, secondary level (the label keeps its colour), on one line cut at its
// tail with an ellipsis.
//
// Usage:
//     auto *line = new StatusLine(parent);
//     line->setRow(row);
class StatusLine : public QWidget {
    Q_OBJECT

public:
    explicit StatusLine(QWidget *parent = nullptr);

    void setRow(const AgentRow &row);
    const StatusText &status() const { return m_status; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StatusText m_status;
};

} // namespace tamb
