#include "ui/settings/HoldTable.h"

#include "app/Controller.h"
#include "ui/look/EndlessMark.h"
#include "ui/look/SettingsLook.h"
#include "ui/look/Theme.h"
#include "ui/settings/TextBlock.h"
#include "ui/widgets/StatusMark.h"
#include "ui/widgets/SymbolView.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStyleOptionMenuItem>
#include <QStylePainter>
#include <QWheelEvent>

#include <algorithm>

namespace tamb {

namespace {

constexpr int markColumn = 36;
constexpr int rowPadding = 9;

// A row of the table, with a hairline across its top.
class HoldRowView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 1), Theme::hairline());
    }
};

// The menu's entries as the combo box's own delegate draws them, except that the "∞" of a hold
// until stopped is the figure of two loops the closed picker shows: the font's is a faint speck.
class EntryDelegate : public QAbstractItemDelegate {
public:
    EntryDelegate(QComboBox *box, QAbstractItemDelegate *original)
        : QAbstractItemDelegate(box), m_box(box), m_original(original)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!EndlessMark::is(index.data().toString()))
            return m_original->paint(painter, option, index);
        QStyleOptionMenuItem item = menuItem(option, index);
        // Where the style sets an entry's text: where its "∞" and a blank entry differ.
        const QRect text = textBounds(item);
        item.text.clear();
        painter->fillRect(option.rect, item.palette.window());
        m_box->style()->drawControl(QStyle::CE_MenuItem, &item, painter, m_box);
        const QColor colour =
            item.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
        EndlessMark::draw(*painter, QRectF(text.left(), option.rect.top(), option.rect.width(), option.rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, item.font, colour);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_original->sizeHint(option, index);
    }

private:
    // As Qt's combo box menu delegate sets up an entry without icon, check state or font of its own.
    QStyleOptionMenuItem menuItem(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionMenuItem item;
        item.palette = option.palette;
        item.state = m_box->window()->isActiveWindow() ? QStyle::State_Active : QStyle::State_None;
        if (option.state & QStyle::State_Enabled)
            item.state |= QStyle::State_Enabled;
        else
            item.palette.setCurrentColorGroup(QPalette::Disabled);
        if (option.state & QStyle::State_Selected)
            item.state |= QStyle::State_Selected;
        item.checkType = QStyleOptionMenuItem::NonExclusive;
        item.checked = m_box->currentIndex() == index.row();
        item.menuItemType = QStyleOptionMenuItem::Normal;
        item.text = index.data().toString();
        item.maxIconWidth = option.decorationSize.width() + 4;
        item.menuRect = option.rect;
        item.rect = option.rect;
        item.font = m_box->font();
        item.fontMetrics = QFontMetrics(item.font);
        return item;
    }

    QRect textBounds(const QStyleOptionMenuItem &item) const
    {
        const auto drawn = [&](const QString &text) {
            QStyleOptionMenuItem probe = item;
            probe.text = text;
            probe.rect.moveTo(0, 0);
            probe.menuRect = probe.rect;
            QImage image(probe.rect.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            m_box->style()->drawControl(QStyle::CE_MenuItem, &probe, &painter, m_box);
            return image;
        };
        const QImage with = drawn(item.text);
        const QImage without = drawn(QString());
        QRect bounds;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    bounds |= QRect(x, y, 1, 1);
        return bounds.isNull() ? item.rect : bounds.translated(item.rect.topLeft());
    }

    QComboBox *m_box;
    QAbstractItemDelegate *m_original;
};

// A pop-up picker whose value changes only by a choice from its menu. Qt's combo box also steps
// through its entries on the wheel and on the arrow, page, Home, End and letter keys, and reports
// each step as a choice: here every step would rewrite the timeouts file, and an ordinary scroll
// of the window over a picker would change the user's hold times.
class HoldPicker : public QComboBox {
public:
    using QComboBox::QComboBox;

    void showPopup() override
    {
        // Qt gives the menu the application's menu palette, which is light, whatever the combo
        // box's own: the menu, a window of its own, takes the settings window's dark look here.
        QAbstractItemView *list = view();
        for (QWidget *part : {list->parentWidget(), static_cast<QWidget *>(list)}) {
            useSettingsLook(part);
            part->setPalette(settingsMenuPalette());
        }
        if (!dynamic_cast<EntryDelegate *>(list->itemDelegate()))
            list->setItemDelegate(new EntryDelegate(this, list->itemDelegate()));
        QComboBox::showPopup();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const bool endless = EndlessMark::is(option.currentText);
        if (endless)
            option.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        if (endless) {
            // The font's "∞" is a faint speck beside the other entries' digits.
            const QRect field =
                style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
            EndlessMark::draw(painter, QRectF(field).adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, font(),
                              option.palette.color(QPalette::ButtonText));
        }
    }

    void wheelEvent(QWheelEvent *event) override
    {
        event->ignore(); // on to the window, which scrolls
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const bool alt = event->modifiers() & Qt::AltModifier;
        const int key = event->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F4
            || (alt && (key == Qt::Key_Down || key == Qt::Key_Up)))
            showPopup();
        else
            event->ignore();
    }
};

QWidget *markView(HoldMark mark, QWidget *parent)
{
    // The state glyphs of the agent rows, as they look while the agent holds.
    switch (mark) {
    case HoldMark::working: return new StatusMark(ProgramState::working, true, std::nullopt, parent);
    case HoldMark::blocked: return new StatusMark(ProgramState::blocked, true, std::nullopt, parent);
    case HoldMark::doneAndError: {
        auto *pair = new QWidget(parent);
        auto *row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->addWidget(new StatusMark(ProgramState::done, true, std::nullopt, pair));
        row->addWidget(new StatusMark(ProgramState::error, true, std::nullopt, pair));
        return pair;
    }
    case HoldMark::idle: return new StatusMark(ProgramState::idle, true, std::nullopt, parent);
    case HoldMark::remote:
        return new SymbolView(QStringLiteral("dot.radiowaves.left.and.right"), 10, QFont::Normal, Theme::secondary(),
                              parent);
    }
    return new QWidget(parent);
}

} // namespace

QWidget *HoldTable::inColumn(QWidget *content, QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setFixedWidth(HoldTable::columnWidth);
    m_columns.push_back(column);
    auto *row = new QHBoxLayout(column);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(content);
    return column;
}

HoldTable::HoldTable(Controller &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_mains = new TextBlock(QStringLiteral("Plugged in"), Theme::font(11, QFont::Medium), Theme::tertiary(), 0, this);
    m_battery = new TextBlock(QStringLiteral("On battery"), Theme::font(11, QFont::Medium), Theme::tertiary(), 0, this);
    auto *headings = new QHBoxLayout;
    headings->setContentsMargins(0, 0, 0, 6);
    headings->setSpacing(0);
    headings->addStretch(1);
    headings->addWidget(inColumn(m_mains, this));
    headings->addWidget(inColumn(m_battery, this));
    stack->addLayout(headings);

    for (const HoldRow &row : holdRows())
        stack->addWidget(makeRow(row));

    refresh();
    refreshHeadings();
    connect(&m_controller, &Controller::policyChanged, this, &HoldTable::refresh);
    connect(&m_controller, &Controller::onACChanged, this, &HoldTable::refreshHeadings);
}

QWidget *HoldTable::makeRow(const HoldRow &row)
{
    auto *view = new HoldRowView(this);
    view->setObjectName(QString::fromStdString(row.title));
    auto *line = new QHBoxLayout(view);
    line->setContentsMargins(0, rowPadding, 0, rowPadding);
    line->setSpacing(0);

    auto *mark = new QWidget(view);
    mark->setFixedWidth(markColumn);
    auto *markRow = new QHBoxLayout(mark);
    markRow->setContentsMargins(0, 0, 0, 0);
    markRow->addWidget(markView(row.mark, mark));
    markRow->addStretch(1);
    line->addWidget(mark);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        new TextBlock(QString::fromStdString(row.title), Theme::font(12.5, QFont::Medium), Theme::primary(), 0, view));
    texts->addWidget(new TextBlock(QString::fromStdString(row.detail), Theme::font(12), Theme::secondary(), 0, view));
    line->addLayout(texts, 1);

    if (!row.path) {
        for (int column = 0; column < 2; ++column) {
            auto *dash = new TextBlock(QStringLiteral("\u2014"), Theme::font(12), Theme::tertiary(), 0, view);
            dash->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            line->addWidget(inColumn(dash, view));
        }
        return view;
    }

    for (Timeouts PolicyConfig::*side : {&PolicyConfig::ac, &PolicyConfig::battery}) {
        auto *box = new HoldPicker(view);
        useSettingsLook(box);
        box->setObjectName(QString::fromStdString(row.title) + (side == &PolicyConfig::ac ? ".ac" : ".battery"));
        box->setAccessibleName(QString::fromStdString(row.title));
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        box->setFocusPolicy(Qt::TabFocus);
        m_pickers.push_back({box, side, row.path, row.choices});
        const std::size_t at = m_pickers.size() - 1;
        connect(box, &QComboBox::activated, this, [this, at](int index) { choose(m_pickers[at], index); });
        line->addWidget(inColumn(box, view));
    }
    return view;
}

QComboBox *HoldTable::picker(const QString &title, bool mains) const
{
    return findChild<QComboBox *>(title + (mains ? ".ac" : ".battery"));
}

void HoldTable::choose(const Picker &picker, int index)
{
    if (index < 0)
        return;
    const std::int64_t minutes = picker.box->itemData(index).toLongLong();
    if (const auto config = chosenConfig(m_controller.policy().config, picker.side, picker.field, minutes))
        m_controller.save(*config);
    // Whatever the save did, the picker shows what is in force now: after a failed write, the
    // value the file still holds.
    refresh();
}

void HoldTable::refresh()
{
    const PolicyConfig &config = m_controller.policy().config;
    for (const Picker &picker : m_pickers) {
        const Duration inForce = config.*picker.side.*picker.field;
        const std::int64_t current = wholeMinutes(inForce);
        const QSignalBlocker quiet(picker.box);
        picker.box->clear();
        for (const std::int64_t minutes : pickerOptions(current, picker.choices)) {
            picker.box->addItem(minutes == current ? inForceLabel(inForce) : optionLabel(minutes),
                                QVariant::fromValue<qlonglong>(minutes));
        }
        picker.box->setCurrentIndex(picker.box->findData(QVariant::fromValue<qlonglong>(current)));
    }
    fitColumns();
}

void HoldTable::fitColumns()
{
    // A picker keeps its natural width, the width of its longest entry: a column too narrow for it
    // would cut its label. Every column then grows alike, so the headings stay over their pickers
    // and the two picker columns keep one width.
    int width = columnWidth;
    for (const Picker &picker : m_pickers)
        width = std::max(width, picker.box->sizeHint().width());
    for (QWidget *column : m_columns)
        column->setFixedWidth(width);
}

void HoldTable::refreshHeadings()
{
    const bool onAC = m_controller.onAC();
    m_mains->setColour(onAC ? Theme::secondary() : Theme::tertiary());
    m_battery->setColour(onAC ? Theme::tertiary() : Theme::secondary());
}

} // namespace tamb
