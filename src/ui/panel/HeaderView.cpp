/*
 * Shows the panel's header: an eye glyph, a title and a subtitle worked out from the controller,
 * beside the system glyphs. refresh recomputes all of it at once. The mood sets the eye's shape,
 * colour and title, a refused hold overrides the title and turns the subtitle amber, and
 * headerSubtitle writes the subtitle from the listed agents. Four controller signals lead straight
 * to refresh, while storeChanged is filtered so only a change in whether a manual hold runs
 * triggers it.
 */
#include "ui/panel/HeaderView.h"

#include "app/Controller.h"
#include "ui/look/IconMood.h"
#include "ui/look/Theme.h"
#include "ui/panel/PanelTexts.h"
#include "ui/panel/SystemGlyphs.h"
#include "ui/widgets/EyeGlyphView.h"
#include "ui/widgets/TextLine.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace tamb {

namespace {

constexpr int eyeWidth = 26;
constexpr double eyeLineWidth = 1.5;

} // namespace

QString moodTitle(EyeGlyph::Mood mood)
{
    switch (mood) {
    case EyeGlyph::Mood::awake: return QStringLiteral("Awake");
    case EyeGlyph::Mood::attention: return QStringLiteral("Needs you");
    // Resting falls through to the return after the switch, which also answers any value outside
    // the three named.
    case EyeGlyph::Mood::resting: break;
    }
    return QStringLiteral("Resting");
}

QString headerTitle(EyeGlyph::Mood mood, bool holdRefused)
{
    // A refused hold takes precedence over every mood.
    return holdRefused ? QStringLiteral("Not holding") : moodTitle(mood);
}

HeaderView::HeaderView(const Controller &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    m_eye = new EyeGlyphView(EyeGlyph::Mood::resting, eyeLineWidth, this);
    // The height follows EyeGlyph's box proportions so the glyph isn't stretched; a box twice as
    // wide as high gives 26 × 1 / 2 = 13.
    m_eye->setFixedSize(eyeWidth, static_cast<int>(std::lround(eyeWidth * EyeGlyph::boxHeight / EyeGlyph::boxWidth)));
    m_title = new TextLine(Theme::font(14, QFont::DemiBold), Theme::primary(), this);
    m_subtitle = new TextLine(Theme::font(11.5), Theme::secondary(), this);
    m_glyphs = new SystemGlyphs(controller, this);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 12);
    row->setSpacing(11);
    row->addWidget(m_eye, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    // The flexible space before the glyphs keeps at least 8 of its own (the texts take the rest).
    row->addSpacing(8);
    row->addWidget(m_glyphs, 0, Qt::AlignVCenter);

    for (auto changed : {&Controller::decisionChanged, &Controller::rowsChanged, &Controller::holdStandingChanged,
                         &Controller::systemNeverSleepsChanged})
        connect(&controller, changed, this, &HeaderView::refresh);
    // The store tells every record it takes, thousands of times for a long session list; of the
    // store the header shows only whether a manual hold runs.
    connect(&controller, &Controller::storeChanged, this, [this] {
        // Compares with the flag the last refresh recorded, so most store notifications cost a
        // single check.
        if (m_controller.manualHold().has_value() != m_showsManualHold)
            refresh();
    });
    refresh();
}

QString HeaderView::title() const
{
    return m_title->text();
}

QString HeaderView::subtitle() const
{
    return m_subtitle->text();
}

void HeaderView::refresh()
{
    m_mood = tamb::mood(m_controller);
    m_eye->setMood(m_mood);
    m_eye->setForeground(m_mood == EyeGlyph::Mood::resting ? Theme::secondary() : Theme::primary());
    const bool refused = holdRefused(m_controller);
    m_title->setText(headerTitle(m_mood, refused));
    const SubtitleFacts facts{m_controller.manualHold().has_value(), m_controller.systemNeverSleeps(), refused};
    // Recorded for the storeChanged filter, which refreshes only when this presence flips.
    m_showsManualHold = facts.manualHold;
    m_subtitle->setText(
        QString::fromStdString(headerSubtitle(listedAgents(m_controller.rows()), facts, m_controller.now())));
    // Amber both when the agents need attention and when the hold is refused.
    m_subtitle->setColour(m_mood == EyeGlyph::Mood::attention || refused ? Theme::amber() : Theme::secondary());
}

} // namespace tamb
