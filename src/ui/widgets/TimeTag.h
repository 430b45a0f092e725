#pragma once

#include "core/Date.h"

#include <QString>
#include <QWidget>

namespace tamb {

struct AgentRow;

// What an agent's time tag says at a moment: how long a working agent has been at it, or how long
// before the agent lets the computer sleep (with the "zzz" symbol and the time of day as tooltip),
// "∞" for a hold until stopped, or nothing.
struct TimeTagContent {
    bool sleeps = false; // the "zzz" symbol leads the text
    QString text;        // empty: the tag shows nothing
    QString toolTip;

    friend bool operator==(const TimeTagContent &, const TimeTagContent &) = default;
};

TimeTagContent timeTagContent(const AgentRow &row, Date now);

// The tag itself: 11 px with digits of equal width, tertiary level; the "zzz" 8 px semibold,
// 3 px before the text. It changes only when handed a new now (the panel's 15 s timeline).
//
// Usage:
//     auto *tag = new TimeTag(parent);
//     tag->setContent(row, now);
class TimeTag : public QWidget {
    Q_OBJECT

public:
    explicit TimeTag(QWidget *parent = nullptr);

    void setContent(const AgentRow &row, Date now);
    const TimeTagContent &content() const { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TimeTagContent m_content;
};

} // namespace tamb
