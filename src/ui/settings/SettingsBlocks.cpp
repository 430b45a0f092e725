/*
 * Builds the blocks the settings pages are made of. Text blocks derive from TextBlock with a fixed
 * font and colour. Composite widgets stack TextBlocks in box layouts beside a symbol or eye glyph,
 * and some paint their own rounded frame or fill behind the layout. A symbol sits in a column one
 * text line high, so it centres on the first line of the text beside it. MarkLine draws its whole
 * line itself and measures the same fonts in sizeHint() and paintEvent(), so its size matches what
 * it paints. makeIconLegend() puts three eye cards and two mark lines together into the legend.
 */
#include "ui/settings/SettingsBlocks.h"

#include "ui/look/Symbols.h"
#include "ui/look/TabularDigits.h"
#include "ui/look/Theme.h"
#include "ui/widgets/EyeGlyphView.h"
#include "ui/widgets/SymbolView.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tamb {

namespace {

// Shared by Callout's outline and EyeCard's fill, so both kinds of card have the same corners.
constexpr double cardRadius = 8;
constexpr int blockPadding = 12;

// A symbol in a column of a given width whose height is one text line, so it sits centred on the
// first line of the text beside it (the nearest a box layout comes to sharing a baseline).
QWidget *symbolBeside(const QString &symbol, double pixelSize, QFont::Weight weight, const QColor &colour,
                      int columnWidth, int lineHeight, QWidget *parent)
{
    auto *view = new SymbolView(symbol, pixelSize, weight, colour, parent);
    // A column width of 0 takes the symbol's own width, as Callout does. RuleLine passes a fixed
    // 16 so the texts of different symbols start at one x.
    view->setFixedSize(columnWidth > 0 ? columnWidth : view->sizeHint().width(), lineHeight);
    return view;
}

} // namespace

// The layout reparents `content` to the section, so it is deleted with the section.
SettingsSection::SettingsSection(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent), m_title(new TextBlock(title, Theme::font(13, QFont::DemiBold), Theme::primary(), 0, this)),
      m_content(content)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(m_title);
    stack->addWidget(m_content);
}

Paragraph::Paragraph(const QString &text, QWidget *parent)
    : TextBlock(text, Theme::font(12.5), Theme::secondary(), 2, parent)
{
}

// Built empty and then filled through setMarkdown(), so the first text and any later one go
// through the same conversion.
Footnote::Footnote(const QString &text, QWidget *parent)
    : TextBlock(QString(), Theme::font(11.5), Theme::tertiary(), 1.5, parent)
{
    setMarkdown(text);
}

void Footnote::setMarkdown(const QString &text)
{
    // toStdString() hands the text over as UTF-8.
    setRuns(inlineCodeRuns(text.toStdString()));
}

Callout::Callout(const QString &title, const QString &text, QWidget *accessory, QWidget *parent)
    : QWidget(parent), m_title(new TextBlock(title, Theme::font(12.5, QFont::Medium), Theme::primary(), 0, this)),
      m_text(new TextBlock(text, Theme::font(12), Theme::secondary(), 0, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(blockPadding, blockPadding, blockPadding, blockPadding);
    row->setSpacing(10);
    // Aligned to the top at the title's first-line height, so the symbol centres on the title's
    // first line however far the text wraps.
    row->addWidget(symbolBeside(QStringLiteral("exclamationmark.circle"), 13, QFont::Normal, Theme::amber(), 0,
                                m_title->firstLineHeight(), this),
                   0, Qt::AlignTop);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(4);
    stack->addWidget(m_title);
    stack->addWidget(m_text);
    // A null accessory adds nothing; a given one sits left-aligned under the text rather than
    // stretched to its width.
    if (accessory)
        stack->addWidget(accessory, 0, Qt::AlignLeft);
    row->addLayout(stack, 1);
}

void Callout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = Theme::amber();
    border.setAlphaF(0.35);
    painter.setPen(QPen(border, 1));
    // An outline only, in amber at 35% opacity, over whatever lies behind the card.
    painter.setBrush(Qt::NoBrush);
    // Drawn inside the edge: the 1 px line's centre is half a pixel in.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
}

RuleLine::RuleLine(const QString &symbol, const QString &text, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_text(new TextBlock(text, Theme::font(12.5), Theme::secondary(), 0, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(symbolBeside(symbol, 11, QFont::Normal, Theme::secondary(), 16, m_text->firstLineHeight(), this), 0,
                   Qt::AlignTop);
    row->addWidget(m_text, 1);
}

// The glyph's colour is set once here; eyeColour() depends only on the mood fixed at construction.
EyeCard::EyeCard(EyeGlyph::Mood mood, const QString &title, const QString &detail, QWidget *parent)
    : QWidget(parent), m_mood(mood),
      m_title(new TextBlock(title, Theme::font(12.5, QFont::Medium), Theme::primary(), 0, this)),
      m_detail(new TextBlock(detail, Theme::font(12), Theme::secondary(), 0, this))
{
    auto *eye = new EyeGlyphView(mood, 1.5, this);
    eye->setFixedSize(26, 18);
    eye->setForeground(eyeColour());

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(blockPadding, blockPadding, blockPadding, blockPadding);
    stack->setSpacing(8);
    stack->addWidget(eye, 0, Qt::AlignLeft);
    stack->addWidget(m_title);
    stack->addWidget(m_detail);
    // The stretch keeps the eye and text at the top when a card is stretched taller than its
    // content, as happens beside a taller neighbour.
    stack->addStretch(1);
    // Expanding lets the cards that share a row with equal stretch take equal widths.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QColor EyeCard::eyeColour() const
{
    // Only the resting mood is drawn in the dimmer secondary colour.
    return m_mood == EyeGlyph::Mood::resting ? Theme::secondary() : Theme::primary();
}

void EyeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::wash());
    painter.drawRoundedRect(QRectF(rect()), cardRadius, cardRadius);
}

namespace {

// These sizes and gaps are shared by sizeHint() and paintEvent(); a change to one stays in step
// with the other.
constexpr double markFont = 11.5;
constexpr double detailFont = 12.5;
constexpr double markSymbolFont = 8;
constexpr double markSpacing = 8;
constexpr double markSymbolSpacing = 3;

} // namespace

MarkLine::MarkLine(const QString &detail, const QString &markText, const QString &markSymbol, QWidget *parent)
    : QWidget(parent), m_detail(detail), m_markText(markText), m_markSymbol(markSymbol)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Fixed, so the layout gives the line exactly its sizeHint(), the width its text is painted
    // in.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

double MarkLine::markWidth() const
{
    // Digits are measured at one common width. A symbol, when present, adds its own width and the
    // 3 px gap before the text.
    double width = TabularDigits::width(Theme::font(markFont), m_markText);
    if (!m_markSymbol.isEmpty())
        width += Symbols::size(m_markSymbol, markSymbolFont, QFont::DemiBold).width() + markSymbolSpacing;
    return width;
}

QSize MarkLine::sizeHint() const
{
    const QFontMetricsF mark(Theme::font(markFont));
    const QFontMetricsF detail(Theme::font(detailFont));
    // The larger ascent plus the larger descent fits both fonts on one shared baseline.
    const double ascent = std::max(mark.ascent(), detail.ascent());
    const double descent = std::max(mark.descent(), detail.descent());
    // Rounded up so no fraction is clipped: a mark of 20.3, a gap of 8 and a detail of 150.2 come
    // to 178.5, and the width is 179.
    return {int(std::ceil(markWidth() + markSpacing + detail.horizontalAdvance(m_detail))),
            int(std::ceil(ascent + descent))};
}

void MarkLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont markFace = Theme::font(markFont);
    const QFont detailFace = Theme::font(detailFont);
    const QFontMetricsF mark(markFace);
    const QFontMetricsF detail(detailFace);
    // Both texts share this baseline, so the taller font touches the widget's top.
    const double baseline = std::max(mark.ascent(), detail.ascent());

    double x = 0;
    if (!m_markSymbol.isEmpty()) {
        // The symbol is centred on the mark's text, as in a centred horizontal stack.
        const QSizeF symbol = Symbols::size(m_markSymbol, markSymbolFont, QFont::DemiBold);
        // The mark's text box starts at baseline minus its ascent; half its height further down is
        // its middle.
        const double textMiddle = baseline - mark.ascent() + mark.height() / 2;
        Symbols::draw(painter, QRectF(QPointF(x, textMiddle - symbol.height() / 2), symbol), m_markSymbol,
                      markSymbolFont, QFont::DemiBold, Theme::tertiary());
        x += symbol.width() + markSymbolSpacing;
    }
    const double textWidth = TabularDigits::width(markFace, m_markText);
    painter.setPen(Theme::tertiary());
    // Drawn top-aligned in a box starting at baseline minus ascent, so the mark's baseline lands
    // on the shared one.
    TabularDigits::draw(painter, QRectF(x, baseline - mark.ascent(), textWidth, mark.height()),
                        Qt::AlignLeft | Qt::AlignTop, m_markText, markFace);
    x += textWidth + markSpacing;

    painter.setPen(Theme::secondary());
    painter.setFont(detailFace);
    // drawText() at a point takes y as the baseline, which lines the detail up with the mark.
    painter.drawText(QPointF(x, baseline), m_detail);
}

// Each card gets stretch 1, so the three cards share the width equally. The trailing stretch in
// the marks row packs the two mark lines to the left at their fixed widths.
QWidget *makeIconLegend(QWidget *parent)
{
    auto *legend = new QWidget(parent);
    auto *stack = new QVBoxLayout(legend);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(new EyeCard(EyeGlyph::Mood::awake, QStringLiteral("Awake"),
                                 QStringLiteral("Something is keeping the computer awake."), legend),
                     1);
    cards->addWidget(new EyeCard(EyeGlyph::Mood::attention, QStringLiteral("Needs you"),
                                 QStringLiteral("An agent is waiting on you."), legend),
                     1);
    cards->addWidget(new EyeCard(EyeGlyph::Mood::resting, QStringLiteral("Resting"),
                                 QStringLiteral("Nothing holding; the computer sleeps as usual."), legend),
                     1);
    stack->addLayout(cards);

    auto *marks = new QHBoxLayout;
    marks->setContentsMargins(0, 4, 0, 0);
    marks->setSpacing(28);
    // The empty symbol argument makes this mark text only, with no glyph before it.
    marks->addWidget(new MarkLine(QStringLiteral("How long it has been working"), QStringLiteral("12m"), {}, legend));
    marks->addWidget(
        new MarkLine(QStringLiteral("Until tamb stops holding"), QStringLiteral("4m"), QStringLiteral("zzz"), legend));
    marks->addStretch(1);
    stack->addLayout(marks);
    return legend;
}

} // namespace tamb
