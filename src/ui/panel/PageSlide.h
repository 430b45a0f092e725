#pragma once

#include <QPixmap>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace tamb {

// The agent list and an agent's page sliding into each other: the old one out to one side while
// the new one comes in from the other, both fading; or a new part rising into its section. It plays over pictures of
// the two, so the live widgets stay where the layout put them; the new one shows again when the slide ends.
//
// Usage:
//     const QPixmap before = PageSlide::picture(oldPage);
//     ... put newPage in place ...
//     new PageSlide(section, before, oldPage->pos(), newPage, PageSlide::Direction::forward);
class PageSlide : public QWidget {
    Q_OBJECT

public:
    // Forward: the old page leaves to the left and the new one comes from the right (opening a
    // row); back: the other way; rise: the new one comes up from the bottom edge (the drawer).
    enum class Direction { forward, back, rise };
    static constexpr int durationMs = 250;

    static QPixmap picture(QWidget *page);

    PageSlide(QWidget *section, const QPixmap &from, QPoint fromAt, QWidget *to, Direction direction);

Q_SIGNALS:
    // The slide has played to its end and the live page shows again.
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_from;
    QPoint m_fromAt;
    QPixmap m_to;
    QPoint m_toAt;
    Direction m_direction;
    double m_progress = 0;
};

} // namespace tamb
