// Long words on the agent page: a message or a project folder with a word wider than its line is
// laid out whole, each text block is as high as the lines it paints, and the facts keep their pitch,
// at the scales of common screens. The pages are written to build/ui-images for a person to look at.

#include "ui/look/Theme.h"
#include "ui/panel/AgentDetailPage.h"
#include "ui/panel/PanelRig.h"
#include "ui/widgets/TextLine.h"
#include "ui/widgets/WrappingText.h"

#include "ui/Pixels.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace tamb {
namespace {

using test::PanelRig;

const std::string longTitle = "Upgrade the payments gateway Terraform modules for the staging cluster";

struct LongText {
    const char *name;
    // The message of a companion block under a long title, or else the folder of a Claude session
    // under the home folder (the page shows it after "~").
    bool message;
    QString text;
};

// The page of the one row, in a panel as the tray opens it.
std::unique_ptr<PanelView> openPage(PanelRig &rig)
{
    rig.navigation.setSelected(rig.controller().rows().front().id);
    auto panel = test::openPanel(rig, false);
    QCoreApplication::processEvents();
    return panel;
}

// Every line of every text block shows ink inside the block, in the image at its scale.
void expectEveryLinePainted(const QImage &image, QWidget &panel, const std::vector<WrappingText *> &blocks)
{
    const double scale = image.devicePixelRatio();
    for (WrappingText *block : blocks) {
        const QPoint at = block->mapTo(&panel, QPoint());
        const WrappedLines &lines = block->lines();
        for (int i = 0; i < lines.count(); ++i) {
            const QRectF line = lines.rect(i).translated(at);
            const QRect pixels(int(line.left() * scale), int(line.top() * scale), int(block->width() * scale),
                               int(line.height() * scale));
            EXPECT_GT(test::lightInk(image, pixels).count, 0) << lines.line(i).toStdString() << " at " << scale;
        }
    }
}

TEST(DetailPageLongWords, EveryCharacterIsLaidOutInBlocksAsHighAsTheirLines)
{
    const QString home = QDir::homePath();
    const LongText cases[] = {
        {"first-word-wider-than-the-card", true,
         "https://ci.acme-corporation.example/pipelines/184467/artifacts/terraform-plan.json is ready; applying it "
         "to the staging database now"},
        {"hyphenated-folder", false, "/work/acme-infrastructure-terraform-modules-production"},
        {"unbroken-folder", false, "/" + QString(135, QLatin1Char('a'))},
        {"nested-folders", false, "/src/github.com/acme-corporation/infrastructure-monorepo/services/payments-gateway"},
        {"url-with-a-query", true,
         "https://dashboard.acme-corporation.example/deployments/payments-gateway?environment=staging&revision="
         "8f3c2a1d9e7b&view=logs"},
        {"cjk", true,
         QStringLiteral("数据库迁移已经完成。请在确认预发布环境的日志之后批准发布到生产环境，"
                        "否则流水线会在一小时后自动回滚所有更改。")},
    };
    // A fact of one line: its own height and the grid's 6 px below it.
    const int factPitch = std::max(WrappedLines(QStringLiteral("Working"), {Theme::font(11.5)}, 1000).pixelHeight(),
                                   TextLine(Theme::font(11), Theme::tertiary()).sizeHint().height())
        + 6;

    for (const LongText &c : cases) {
        SCOPED_TRACE(c.name);
        PanelRig rig(c.message);
        if (c.message) {
            ASSERT_TRUE(rig.connected());
            rig.report("B1", "", ProgramState::working, longTitle, c.text.toStdString());
        } else {
            rig.claudeSession(4321, "busy", "fix", (home + c.text).toStdString());
        }
        ASSERT_EQ(rig.controller().rows().size(), 1u);
        auto panel = openPage(rig);
        AgentDetailPage *page = panel->detailPage();
        ASSERT_NE(page, nullptr);

        // The text is laid out to its last character, in lines no wider than its block.
        const QString shown = c.message ? c.text : QStringLiteral("~") + c.text;
        std::vector<WrappingText *> blocks;
        WrappingText *text = nullptr;
        for (WrappingText *block : page->findChildren<WrappingText *>()) {
            blocks.push_back(block);
            if (block->text() == shown)
                text = block;
        }
        ASSERT_NE(text, nullptr);
        const WrappedLines &lines = text->lines();
        QString laidOut;
        for (int i = 0; i < lines.count(); ++i) {
            laidOut += lines.line(i);
            EXPECT_LE(lines.rect(i).width(), text->width()) << lines.line(i).toStdString();
        }
        EXPECT_EQ(laidOut, shown);
        EXPECT_GT(lines.count(), 1);

        // Each block is given the height its lines paint, the message inside its box's padding.
        for (WrappingText *block : blocks)
            EXPECT_EQ(block->height(), block->lines().pixelHeight()) << block->text().toStdString();
        if (c.message) {
            EXPECT_EQ(text->parentWidget()->height(), text->height() + 2 * 9);
        }

        // The heading keeps to one line, cut at its end, inside the page.
        for (TextLine *line : page->findChildren<TextLine *>()) {
            const QRect onPage(line->mapTo(page, QPoint()), line->size());
            EXPECT_TRUE(page->rect().contains(onPage)) << line->text().toStdString();
        }

        // The facts, from the top: each row starts where the one above ends and 6 px more, and a
        // row of one line keeps the pitch of one line.
        std::vector<WrappingText *> facts;
        std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(facts),
                     [](WrappingText *block) { return block->objectName() != QStringLiteral("message"); });
        std::sort(facts.begin(), facts.end(), [&](WrappingText *a, WrappingText *b) {
            return a->mapTo(page, QPoint()).y() < b->mapTo(page, QPoint()).y();
        });
        ASSERT_GE(facts.size(), 4u);
        for (std::size_t i = 0; i + 1 < facts.size(); ++i) {
            const int pitch = facts[i + 1]->mapTo(page, QPoint()).y() - facts[i]->mapTo(page, QPoint()).y();
            EXPECT_EQ(pitch, std::max(facts[i]->height(), factPitch - 6) + 6) << facts[i]->text().toStdString();
            if (facts[i]->lines().count() == 1) {
                EXPECT_EQ(pitch, factPitch) << facts[i]->text().toStdString();
            }
        }

        for (const qreal scale : {1.0, 1.5, 2.0}) {
            QImage image((QSizeF(panel->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(Theme::panelBackground());
            panel->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            EXPECT_TRUE(
                image.save(test::uiImagePath(QStringLiteral("10-long-words-%1-at-%2x").arg(c.name).arg(scale))));
            expectEveryLinePainted(image, *panel, blocks);
        }
    }
}

} // namespace
} // namespace tamb
