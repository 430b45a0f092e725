// How a text is broken into lines, and that the blocks built on those lines (the agent page's texts
// and the settings window's) are as high as what they paint and keep every character.

#include "ui/widgets/WrappedLines.h"
#include "ui/look/Theme.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/TextBlock.h"
#include "ui/widgets/WrappingText.h"

#include "ui/Pixels.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

namespace tamb {
namespace {

// The lines joined again, each line feed between paragraphs put back.
QString joined(const WrappedLines &lines)
{
    QString text;
    for (int i = 0; i < lines.count(); ++i) {
        text += lines.line(i);
        const int end = lines.start(i) + lines.length(i);
        if (i + 1 < lines.count() && lines.start(i + 1) > end)
            text += lines.text().mid(end, lines.start(i + 1) - end);
    }
    return text;
}

// The lines are stacked without gap or overlap, their heights make the block's, and none runs past
// the width unless it is a single letter.
void expectStacked(const WrappedLines &lines, double width, double spacing)
{
    double y = 0;
    for (int i = 0; i < lines.count(); ++i) {
        const QRectF line = lines.rect(i);
        EXPECT_DOUBLE_EQ(line.top(), y) << i;
        y = line.bottom() + spacing;
        if (lines.length(i) > 1) {
            EXPECT_LE(line.width(), width) << lines.line(i).toStdString();
        }
    }
    EXPECT_DOUBLE_EQ(lines.height(), lines.count() ? y - spacing : 0);
}

struct Breaking {
    const char *name;
    QString text;
    // The width is that of this start of the text, and a little more.
    QString fits;
    // The first line, or empty to skip.
    QString firstLine;
    int lines;
};

TEST(WrappedLines, AWordWiderThanTheLineBreaksInsideItselfWhereANameBreaksBest)
{
    const QFont font = Theme::font(12);
    const QFontMetricsF metrics(font);
    const QString longWord = QString(50, QLatin1Char('a'));
    const Breaking cases[] = {
        {"after an underscore", "alpha_beta_gamma_delta", "alpha_beta_gamma_de", "alpha_beta_gamma_", 2},
        {"after a dot", "com.example.payments.gateway", "com.example.payments.ga", "com.example.payments.", 2},
        {"after a hyphen", "acme-infrastructure-terraform", "acme-infrastructure-ter", "acme-infrastructure-", 2},
        {"after a slash", "~/src/github.com/acme", "~/src/github.com/ac", "~/src/github.com/", 2},
        {"anywhere when nothing else", longWord, longWord.left(20), longWord.left(20), 3},
        {"between words before inside one", "see alpha_beta_gamma", "see alpha_beta_gam", "see ", 2},
        {"between CJK letters", QStringLiteral("数据库迁移已经完成请确认后批准发布到生产环境"),
         QStringLiteral("数据库迁移"), QStringLiteral("数据库迁移"), 5},
        {"at line feeds", "one\ntwo\n\nfour and more", "four and more", "one", 4},
        {"never inside a letter", QString(40, QLatin1Char('e')).replace("e", QStringLiteral("e\u0301")),
         QStringLiteral("e\u0301").repeated(10), QStringLiteral("e\u0301").repeated(10), 4},
    };
    for (const Breaking &c : cases) {
        SCOPED_TRACE(c.name);
        const double width = metrics.horizontalAdvance(c.fits) + 0.5;
        for (const double spacing : {0.0, 2.0}) {
            const WrappedLines lines(c.text, {font, spacing, 0, {}}, width);
            EXPECT_EQ(joined(lines), c.text);
            EXPECT_EQ(lines.count(), c.lines);
            EXPECT_EQ(lines.line(0), c.firstLine);
            for (int i = 0; i < lines.count(); ++i)
                EXPECT_FALSE(lines.line(i).startsWith(QChar(0x0301))) << i;
            expectStacked(lines, width, spacing);
        }
    }
}

TEST(WrappedLines, ALimitOfLinesEndsTheLastInAnEllipsis)
{
    const QFont font = Theme::font(12);
    const QString text = QStringLiteral("The migration rewrites the orders table in place. ").repeated(12);
    const WrappedLines all(text, {font, 0, 0, {}}, 200);
    ASSERT_GT(all.count(), 3);
    const WrappedLines three(text, {font, 0, 3, {}}, 200);
    EXPECT_EQ(three.count(), 3);
    EXPECT_EQ(three.line(0), all.line(0));
    EXPECT_EQ(three.line(1), all.line(1));
    EXPECT_TRUE(three.line(2).endsWith(QStringLiteral("…"))) << three.line(2).toStdString();
    EXPECT_TRUE(three.text().startsWith(all.line(0) + all.line(1)));
    expectStacked(three, 200, 0);

    // A text that fits is left whole.
    const WrappedLines whole(all.line(0), {font, 0, 3, {}}, 200);
    EXPECT_EQ(whole.text(), all.line(0));
    EXPECT_EQ(whole.count(), 1);
}

// A block drawn alone, as tall as it asks for at `width` and 30 px more, at a scale: every pixel it
// paints lies within the height it asked for, and its last line is painted.
void expectPaintsWithinItsHeight(QWidget &block, int width, double scale, const std::string &what)
{
    const int height = block.heightForWidth(width);
    block.resize(width, height + 30);
    QImage image((QSizeF(block.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    block.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect ink = test::inkBounds(image);
    ASSERT_FALSE(ink.isNull()) << what;
    EXPECT_LE(ink.bottom(), height * scale) << what << " at " << scale;
    // The last line's letters reach below its top half.
    const double line = QFontMetricsF(block.font()).height();
    EXPECT_GE(ink.bottom(), (height - line / 2) * scale) << what << " at " << scale;
}

TEST(WrappedLines, EveryBlockIsAsHighAsItsLinesAndKeepsEveryCharacter)
{
    const QString path = QStringLiteral("~/src/github.com/acme-corporation/infrastructure_monorepo/services.payments");
    const QString unbroken = QStringLiteral("~/") + QString(135, QLatin1Char('q'));
    for (const QString &text : {path, unbroken}) {
        SCOPED_TRACE(text.toStdString());
        WrappingText value(text, Theme::font(11.5), Theme::secondary());
        Paragraph paragraph(QStringLiteral("Kept in ") + text + QStringLiteral(" until you remove it."));
        Footnote footnote(QStringLiteral("Saved to `") + text + QStringLiteral("`."));
        for (const double scale : {1.0, 1.5, 2.0}) {
            for (const int width : {120, 254}) {
                expectPaintsWithinItsHeight(value, width, scale, "a value");
                const WrappedLines lines(value.text(), {value.font(), 0, 0, {}}, width);
                EXPECT_EQ(joined(lines), value.text());
                EXPECT_EQ(value.heightForWidth(width), lines.pixelHeight());
                expectStacked(lines, width, 0);
                for (TextBlock *block : {static_cast<TextBlock *>(&paragraph), static_cast<TextBlock *>(&footnote)}) {
                    const WrappedLines lines = block->lines(width);
                    EXPECT_EQ(joined(lines), block->text());
                    EXPECT_EQ(block->heightForWidth(width), lines.pixelHeight());
                    expectStacked(lines, width, block == &paragraph ? 2 : 1.5);
                    expectPaintsWithinItsHeight(*block, width, scale, block->text().toStdString());
                }
            }
        }
    }
}

TEST(WrappingText, TheMouseSelectsAcrossLinesAndTheKeysCopy)
{
    const QString text = QStringLiteral("~/work/acme-infrastructure-terraform-modules-production");
    WrappingText value(text, Theme::font(11.5), Theme::secondary());
    value.resize(120, value.heightForWidth(120));
    value.show();
    ASSERT_GT(value.lines().count(), 1);

    QTest::mousePress(&value, Qt::LeftButton, {}, QPoint(0, 2));
    QTest::mouseMove(&value, QPoint(value.width() - 1, value.height() - 1));
    QMouseEvent drag(QEvent::MouseMove, QPointF(value.width() - 1, value.height() - 1), value.mapToGlobal(QPointF()),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&value, &drag);
    QTest::mouseRelease(&value, Qt::LeftButton, {}, QPoint(value.width() - 1, value.height() - 1));
    EXPECT_EQ(value.selectedText(), text);

    QApplication::clipboard()->clear();
    QTest::keyClick(&value, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    // A click elsewhere ends the selection; the select-all keys take the whole text again.
    QTest::mouseClick(&value, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(value.selectedText().isEmpty());
    QTest::keyClick(&value, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(value.selectedText(), text);
}

} // namespace
} // namespace tamb
