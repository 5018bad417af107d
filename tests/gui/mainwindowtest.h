#pragma once
// A test on the whole program's main window, as a user starts it with fresh
// settings (no Quick Start), and its active plot.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "core/settings.h"
#include "gui/krogui.h"
#include "plot/plotter.h"
#include "support/test_env.h"

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        writeSetting(QStringLiteral("quickstart"), QVariant(false));
        window = std::make_unique<KROGui>(QStringList{QStringLiteral("kro")});
        plot = window->activePlotter();
        ASSERT_NE(plot, nullptr);
    }

    std::unique_ptr<KROGui> window;
    Plotter* plot = nullptr;
};
