// The panel's content holder: one report per real change of the content's size, and replaced
// contents that never outlive the holder.

#include "ui/tray/SizeReportingHost.h"
#include "support/WaitFor.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

using namespace tamb;
using namespace tamb::test;

namespace {

QLabel *fixed(int height)
{
    auto *label = new QLabel(QStringLiteral("content"));
    label->setFixedSize(340, height);
    return label;
}

TEST(SizeReportingHost, ReportsOncePerRealChangeOfTheContentsSize)
{
    SizeReportingHost host;
    int reports = 0;
    host.setOnFittingSizeChange([&] { ++reports; });
    auto *content = fixed(200);
    host.setContent(content);
    content->setFixedHeight(260);
    content->setFixedHeight(300);
    ASSERT_TRUE(waitFor([&] { return reports == 1; }, std::chrono::seconds(30)));
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(host.fittingSize(), QSize(340, 300));

    // The same size again is no change.
    host.setContent(fixed(300));
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(reports, 1);
}

TEST(SizeReportingHost, ContentsReplacedBeforeTheHostGoesGoWithIt)
{
    auto host = std::make_unique<SizeReportingHost>();
    QPointer<QWidget> first = fixed(100);
    QPointer<QWidget> second = fixed(200);
    // Replaced twice within one event, as an opening right after a closing does.
    host->setContent(first);
    host->setContent(second);
    host->setContent(nullptr);
    host.reset();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

} // namespace
