#pragma once

#include "ui/settings/HoldRows.h"

#include <QWidget>

#include <vector>

class QComboBox;

namespace tamb {

class Controller;
class TextBlock;

// The editor of the hold timeouts: five rows, and for each row that holds a picker for mains power
// and one for battery. It keeps no copy of the values: every picker shows the timeouts in force,
// and a choice is saved at once through the controller, whose reload redraws the table.
//
// Usage:
//     auto *table = new HoldTable(controller, parent);
class HoldTable : public QWidget {
    Q_OBJECT

public:
    // The width of the two columns of pickers, unless a picker needs more.
    static constexpr int columnWidth = 104;

    explicit HoldTable(Controller &controller, QWidget *parent = nullptr);

    // The picker of a row (by title) for mains (true) or battery; none for a row without pickers.
    QComboBox *picker(const QString &title, bool mains) const;
    // The column headings, "Plugged in" and "On battery".
    TextBlock *heading(bool mains) const { return mains ? m_mains : m_battery; }

private:
    struct Picker {
        QComboBox *box;
        Timeouts PolicyConfig::*side;
        Duration Timeouts::*field;
        std::vector<std::int64_t> choices;
    };

    QWidget *makeRow(const HoldRow &row);
    // `content` at the trailing edge of a column under a heading.
    QWidget *inColumn(QWidget *content, QWidget *parent);
    void fitColumns();
    void choose(const Picker &picker, int index);
    void refresh();
    void refreshHeadings();

    Controller &m_controller;
    TextBlock *m_mains = nullptr;
    TextBlock *m_battery = nullptr;
    std::vector<Picker> m_pickers;
    std::vector<QWidget *> m_columns; // the headings' and the rows' alike
};

} // namespace tamb
