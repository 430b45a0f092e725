#include "app/Updater.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

using namespace tamb;

TEST(Updater, VersionDescription)
{
    EXPECT_EQ(Updater::versionDescription("1.2", "34"), "1.2 (34)");
    EXPECT_EQ(Updater::versionDescription(std::nullopt, std::nullopt), "dev");
    EXPECT_EQ(Updater::versionDescription("1.2", std::nullopt), "1.2");
    EXPECT_EQ(Updater::versionDescription(std::nullopt, "34"), "dev (34)");
}

TEST(Updater, BuildVersion)
{
    // The project's version as CMakeLists.txt states it, read here rather than handed over by the
    // build, so that a version the build loses or garbles on its way into the binary shows.
    QFile lists(QStringLiteral(TAMB_TESTS_DIR "/../CMakeLists.txt"));
    ASSERT_TRUE(lists.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch project =
        QRegularExpression(QStringLiteral(R"(project\(tamb VERSION ([0-9]+\.[0-9]+\.[0-9]+))"))
            .match(QString::fromUtf8(lists.readAll()));
    ASSERT_TRUE(project.hasMatch());

    // The build number is the builder's choice; it stands in parentheses when given.
    const std::string text = Updater::versionDescription();
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral(R"(^([^ ]+)( \([^()]+\))?$)")).match(QString::fromStdString(text));
    ASSERT_TRUE(shown.hasMatch()) << text;
    EXPECT_EQ(shown.captured(1).toStdString(), project.captured(1).toStdString());
}
