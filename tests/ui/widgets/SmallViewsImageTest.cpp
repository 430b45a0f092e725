// Writes the small views on the panel's dark colour at scale 2, for people to look at, and checks
// the colours that carry meaning in it.
#include "ui/look/RendersStatically.h"
#include "ui/look/Theme.h"
#include "ui/widgets/FooterButton.h"
#include "ui/widgets/InkSwitch.h"
#include "ui/widgets/LinkButton.h"
#include "ui/widgets/RemoteMark.h"
#include "ui/widgets/SolidButton.h"
#include "ui/widgets/StatusLine.h"
#include "ui/widgets/StatusMark.h"
#include "ui/widgets/TimeTag.h"

#include "core/AgentRow.h"

#include "ui/Pixels.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tamb {
namespace {

// Paints the panel background and then the panel shade over it, so the small views are drawn on
// the same dark colour as the panel.
class DarkPanel : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::panelBackground());
        painter.fillRect(rect(), Theme::panelShade());
    }
};

// Appends a new row with 10 pixels between its widgets to the column and returns it. The column
// takes ownership of the row.
QHBoxLayout *line(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    column->addLayout(row);
    return row;
}

TEST(SmallViewsImageTest, WritesTheSmallViewsForPeople)
{
    DarkPanel panel;
    // Set on the panel before any child is made, so the spinner among the marks is built under a
    // static parent.
    setRendersStatically(&panel, true);
    auto *column = new QVBoxLayout(&panel);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(12);

    QHBoxLayout *marks = line(column);
    // Each case is a state, whether the agent holds, and a progress value. The working cases with
    // progress 0, 42 and 150 give an empty, a partial and an over-full ring.
    const std::tuple<ProgramState, bool, std::optional<int64_t>> markCases[] = {
        {ProgramState::idle, false, std::nullopt},   {ProgramState::working, false, std::nullopt},
        {ProgramState::working, true, std::nullopt}, {ProgramState::working, true, 0},
        {ProgramState::working, true, 42},           {ProgramState::working, true, 150},
        {ProgramState::done, true, std::nullopt},    {ProgramState::done, false, std::nullopt},
        {ProgramState::blocked, true, std::nullopt}, {ProgramState::blocked, false, std::nullopt},
        {ProgramState::error, true, std::nullopt},   {ProgramState::error, false, std::nullopt}};
    std::vector<StatusMark *> markViews;
    for (const auto &[state, holding, progress] : markCases)
        marks->addWidget(markViews.emplace_back(new StatusMark(state, holding, progress)));
    marks->addWidget(new RemoteMark);
    marks->addStretch();

    // A fixed clock keeps the time tags identical on every run. Each row started 12 minutes before
    // it.
    const Date now(1'800'000'000);
    auto agent = [&](ProgramState state, std::optional<std::string> kind, std::optional<std::string> message) {
        AgentRow row;
        row.state = state;
        row.kind = std::move(kind);
        row.message = std::move(message);
        row.since = now - 12 * 60;
        return row;
    };
    AgentRow rows[] = {agent(ProgramState::blocked, "approval", std::nullopt),
                       agent(ProgramState::error, std::nullopt, "Build failed in module core, see the log"),
                       agent(ProgramState::working, std::nullopt, "Compiling the tree"),
                       agent(ProgramState::blocked, std::nullopt, std::nullopt)};
    // The holds end 90 minutes on, 10 minutes on and never. The error row has no hold, so its mark
    // is drawn as not holding.
    rows[0].holdUntil = now + 90 * 60;
    rows[2].holdUntil = now + 600;
    rows[3].holdUntil = Date::distantFuture();
    for (const AgentRow &row : rows) {
        QHBoxLayout *entry = line(column);
        // Here holding only means that holdUntil is set, whatever its value is.
        auto *mark = new StatusMark(row.state, row.holdUntil.has_value(), row.progress);
        auto *status = new StatusLine;
        status->setRow(row);
        status->setFixedWidth(220);
        auto *tag = new TimeTag;
        tag->setContent(row, now);
        entry->addWidget(mark);
        entry->addWidget(status);
        entry->addStretch();
        entry->addWidget(tag);
    }

    QHBoxLayout *links = line(column);
    links->addWidget(new LinkButton(QStringLiteral("Show in Vek"), QStringLiteral("arrow.up.forward.app")));
    links->addWidget(new LinkButton(QStringLiteral("Let it sleep"), QStringLiteral("moon.zzz")));
    links->addWidget(new LinkButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc")));
    links->addStretch();
    QHBoxLayout *drawer = line(column);
    drawer->addWidget(new LinkButton(QStringLiteral("Cancel")));
    drawer->addWidget(new LinkButton(QStringLiteral("+30m")));
    drawer->addStretch();
    drawer->addWidget(new SolidButton(QStringLiteral("Start")));

    QHBoxLayout *footer = line(column);
    auto *keepAwake = new FooterButton(QStringLiteral("eye"), QStringLiteral("Keep awake…"));
    keepAwake->setActive(true);
    footer->addWidget(keepAwake);
    footer->addWidget(new FooterButton(QStringLiteral("eye"), QStringLiteral("Keep awake…")));
    footer->addWidget(new FooterButton(QStringLiteral("gearshape")));
    footer->addStretch();
    QHBoxLayout *switches = line(column);
    switches->addStretch();
    auto *off = new InkSwitch;
    auto *on = new InkSwitch;
    on->setChecked(true);
    switches->addWidget(off);
    switches->addWidget(on);

    // The width is fixed to the panel's width first, then adjustSize picks the height the layout
    // needs at that width.
    panel.setFixedWidth(int(Theme::panelWidth));
    panel.adjustSize();
    // The image is twice the widget size with a device pixel ratio of 2, so the panel renders in
    // its own logical coordinates at scale 2.
    QImage image(panel.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    panel.render(&image);
    // The output directory comes from the build as TAMB_UI_IMAGES_DIR and is created if it is
    // missing.
    QDir().mkpath(QStringLiteral(TAMB_UI_IMAGES_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(TAMB_UI_IMAGES_DIR "/small-views.png")));

    // In the picture, a mark is amber only while its agent waits on the user and holds, red only
    // while a failed agent holds.
    auto shows = [&](const QWidget *view, const QColor &colour) {
        // Widget geometry is in the panel's logical pixels, so doubling it maps it into the image.
        // The scan returns at the first pixel whose hue is within 3 of the colour.
        const QRect pixels(view->geometry().topLeft() * 2, view->geometry().size() * 2);
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                if (test::sameHue(image.pixelColor(x, y), colour, 3))
                    return true;
        return false;
    };
    for (std::size_t i = 0; i < markViews.size(); ++i) {
        const auto &[state, holding, progress] = markCases[i];
        SCOPED_TRACE(testing::Message() << "mark " << i);
        // Both checks run on every mark, so working, idle and non-holding marks must show neither
        // amber nor red.
        EXPECT_EQ(shows(markViews[i], Theme::amber()), state == ProgramState::blocked && holding);
        EXPECT_EQ(shows(markViews[i], Theme::red()), state == ProgramState::error && holding);
    }
}

} // namespace
} // namespace tamb
