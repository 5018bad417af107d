#pragma once
// A test on the whole program's main window, as a user starts it with fresh
// settings (no Quick Start), and its active plot.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "command/commandedit.h"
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

    // What the console said to a command line: the lines between its echo
    // and the new prompt, each without the prompt or indent before it.
    QString run(const QString& line)
    {
        const qsizetype echoLine = window->console()->toPlainText().count(QLatin1Char('\n'));
        window->console()->command(line, true);
        QStringList lines = window->console()->toPlainText().split(QLatin1Char('\n'));
        lines = lines.mid(echoLine + 1, lines.size() - echoLine - 2);
        for (QString& l : lines)
            l.remove(0, 2);
        return lines.join(QLatin1Char('\n'));
    }

    std::unique_ptr<KROGui> window;
    Plotter* plot = nullptr;
};
