#pragma once

// A started controller on fakes and a fresh panel navigation: what every panel view is built on.
#include "app/ControllerRig.h"
#include "ui/panel/PanelNavigation.h"

#include <gtest/gtest.h>

namespace tamb::test {

class ControllerFixture : public testing::Test {
protected:
    ControllerRig rig;
    Controller &controller = *rig.controller;
    PanelNavigation navigation;

    void SetUp() override { controller.start(); }
    void TearDown() override { controller.stop(); }

    Date now() const { return rig.clock->current; }
    void pass(Duration seconds) { rig.clock->current = now() + seconds; }
};

} // namespace tamb::test
