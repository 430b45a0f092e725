#pragma once

#include "core/ProgramState.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace tamb {

class ProgressRing;
class Spinner;

// What an agent's state glyph shows. A mark is coloured (or, for done, brighter) only while the
// agent holds the computer awake.
struct StatusMarkLook {
    enum class Kind { ring, spinner, progressRing, symbol };
    Kind kind = Kind::ring;
    int progress = 0; // progressRing
    QString symbol;   // symbol
    double symbolSize = 0;
    QFont::Weight weight = QFont::Normal;
    QColor colour; // ring and symbol

    friend bool operator==(const StatusMarkLook &, const StatusMarkLook &) = default;
};

StatusMarkLook statusMarkLook(ProgramState state, bool holding, std::optional<int64_t> progress);

// The state glyph of the agent rows, the detail page and the hold table, centred in 12 x 12: a dim
// ring, a spinner or progress ring for holding work, or a checkmark, diamond or cross.
//
// Usage:
//     auto *mark = new StatusMark(parent);
//     mark->setMark(row.state, row.holdUntil.has_value(), row.progress);
class StatusMark : public QWidget {
    Q_OBJECT

public:
    explicit StatusMark(QWidget *parent = nullptr);
    StatusMark(ProgramState state, bool holding, std::optional<int64_t> progress, QWidget *parent = nullptr);

    void setMark(ProgramState state, bool holding, std::optional<int64_t> progress);
    const StatusMarkLook &look() const { return m_look; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChild();

    StatusMarkLook m_look;
    Spinner *m_spinner = nullptr;
    ProgressRing *m_ring = nullptr;
};

} // namespace tamb
