#include "TestBuses.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Started once for the whole program: each test adds and removes the mock services it needs.
    ::testing::AddGlobalTestEnvironment(new tamb::testing::TestBuses);
    return RUN_ALL_TESTS();
}
