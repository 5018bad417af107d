// Data files dropped on a plot open the import setup window; Ok runs its
// plot command, which loads the files into the plot; every way of closing
// the window deletes it once its signal has returned.
#include "tabs/plotterctrl.h"

#include "importsetup/filesettingspage.h"
#include "importsetup/filesetup.h"
#include "platform/scriptedprompter.h"
#include "plot/plotter.h"
#include "tabs/progressbar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/qtprinters.h"
#include "support/test_env.h"
#include "support/webpeers.h"

namespace {

// Lists every top-level widget that is a FileSetup. Tests compare two such lists to find a newly
// opened window.
std::vector<FileSetup*> openSetups()
{
    std::vector<FileSetup*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<FileSetup*>(w))
            found.push_back(s);
    return found;
}

class Drop : public ::testing::Test {
protected:
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        ASSERT_TRUE(dir.isValid());
        // A fresh PlotterCtrl is made for each test, using the fixture's bar and undo button. Its
        // command and transcript signals are recorded in commands and transcripts.
        ctrl = std::make_unique<PlotterCtrl>(nullptr, &bar, &undo);
        QObject::connect(ctrl.get(), &PlotterCtrl::command, [this](const QString& c) { commands << c; });
        QObject::connect(ctrl.get(), &PlotterCtrl::transcript, [this](const QString& t) { transcripts << t; });
    }
    void TearDown() override
    {
        // ctrl is reset first, so any import window still open must be removed by the controller's
        // destruction, not the fixture's.
        ctrl.reset();
        EXPECT_TRUE(openSetups().empty()) << "the plot tabs take their open windows with them";
    }
    QString write(const QString& name, const QByteArray& bytes) { return kro::test::writeFile(dir.filePath(name), bytes); }
    // Drops the files on the current plot and returns the window it opened.
    FileSetup* drop(const QStringList& files)
    {
        const auto before = openSetups();
        // drop() searches right after the emit, so it finds only windows opened while the signal
        // ran.
        Q_EMIT ctrl->currentPlotter()->dropfiles(files);
        for (FileSetup* s : openSetups())
            if (std::find(before.begin(), before.end(), s) == before.end())
                return s;
        ADD_FAILURE() << "no import setup window opened";
        return nullptr;
    }
    // Runs pending deleteLater() deletions now, without entering an event loop, so a QPointer to a
    // closed window reads null right after.
    static void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QTemporaryDir dir;
    ProgressBar bar;
    QToolButton undo;
    std::unique_ptr<PlotterCtrl> ctrl;
    QStringList commands;
    QStringList transcripts;
};

} // namespace

TEST_F(Drop, OkRunsTheComposedCommandAndTheFilesLoad)
{
    const QString b = write("b.dat", "1 10\n2 20\n3 30\n");
    const QString a = write("a.dat", "1 5\n2 6\n");
    QPointer<FileSetup> setup = drop({b, a});
    ASSERT_TRUE(setup);
    EXPECT_TRUE(setup->isVisible());
    // Two files give three rows. The drop order was b then a, yet rows 1 and 2 hold a then b.
    ASSERT_EQ(setup->pageList()->count(), 3);
    EXPECT_EQ(setup->pageList()->item(1)->text(), a) << "the names are sorted";
    EXPECT_EQ(setup->pageList()->item(2)->text(), b);

    const QString expected = setup->buildCommand();
    setup->okButton()->click();
    EXPECT_EQ(commands, QStringList{expected});
    // The command names the files in sorted order, each after -f, and ends with a space.
    EXPECT_EQ(expected, QStringLiteral("kro -f %1 -f %2 ").arg(a, b));
    // Clicking Ok emits the command and schedules deletion, so the QPointer stays valid until
    // deleteLaterNow().
    ASSERT_TRUE(setup) << "the window lives until its signal has returned";
    deleteLaterNow();
    EXPECT_FALSE(setup);

    ctrl->on_kroplot(commands.first());
    QElapsedTimer t;
    t.start();
    // Polls in 50 ms slices, for up to 20 s, until the load reported through m_busy ends.
    while (ctrl->m_busy && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(ctrl->m_busy);
    const CurveMap& curves = ctrl->currentPlotter()->curves();
    // There is one curve per file: the first in the map's order holds a's two points, the next
    // holds b's three.
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves.begin()->second.pointCount(), 2u);
    EXPECT_EQ(std::next(curves.begin())->second.pointCount(), 3u);
}

TEST_F(Drop, CancelAndTheWindowFrameRunNothingAndDeleteTheWindow)
{
    const QString a = write("a.dat", "1 5\n");
    QPointer<FileSetup> cancelled = drop({a});
    ASSERT_TRUE(cancelled);
    cancelled->cancelButton()->click();
    deleteLaterNow();
    EXPECT_FALSE(cancelled);

    QPointer<FileSetup> framed = drop({a});
    ASSERT_TRUE(framed);
    // close() stands for the window frame's close button and, like Cancel, emits no command.
    framed->close();
    deleteLaterNow();
    EXPECT_FALSE(framed);
    EXPECT_TRUE(commands.isEmpty());
}

TEST_F(Drop, ReadErrorsReachTheConsoleAndOpenWindowsGoWithTheTabs)
{
    const QString missing = dir.filePath("gone.dat");
    QPointer<FileSetup> setup = drop({missing});
    ASSERT_TRUE(setup);
    // A file that cannot be read is reported once on the transcript and leaves Ok disabled, but
    // the window still opens.
    EXPECT_EQ(transcripts, QStringList{QStringLiteral("File Setup: Error reading file %1").arg(missing)});
    EXPECT_FALSE(setup->okButton()->isEnabled());
    // The browser's call names one file and opens the same window.
    QMetaObject::invokeMethod(ctrl.get(), "on_dropfiles", Q_ARG(QStringList, QStringList{write("c.dat", "1 2\n")}));
    // on_dropfiles is invoked by name through the meta-object, and it opens a second window beside
    // the first.
    EXPECT_EQ(openSetups().size(), 2u);
    // Destroying the controller deletes both windows at once, without deleteLaterNow().
    ctrl.reset();
    EXPECT_FALSE(setup);
}

namespace {

// The import setup window the next drop opens, waited for: files on a
// server are fetched first.
FileSetup* waitForSetup(const std::vector<FileSetup*>& before)
{
    // found keeps the last new window seen. The caller passes the windows that were open before
    // the drop.
    FileSetup* found = nullptr;
    // Null when none opened within 30 s.
    const bool opened = QTest::qWaitFor(
        [&] {
            for (FileSetup* s : openSetups())
                if (std::find(before.begin(), before.end(), s) == before.end())
                    found = s;
            return found != nullptr;
        },
        30000);
    return opened ? found : nullptr;
}

} // namespace

TEST_F(Drop, FilesOnAnFtpServerAreFetchedAndTheirCopiesGoWithTheWindowOrAfterTheLoad)
{
    QTemporaryDir served;
    const QByteArray bytes = "1 10\n2 20\n3 30\n";
    kro::test::writeFile(served.filePath(QStringLiteral("pub/remote data.dat")), bytes);
    kro::test::FtpServer server(served.path());
    KRO_START_FTP_SERVER(server);
    // The space in the served name is percent-encoded in the address, and the local copy must
    // carry the decoded name.
    const QString address =
        QStringLiteral("ftp://127.0.0.1:%1/pub/remote%20data.dat").arg(server.port());

    // Cancel: the copy goes with the window.
    Q_EMIT ctrl->currentPlotter()->dropfiles({address});
    QPointer<FileSetup> cancelled = waitForSetup({});
    ASSERT_TRUE(cancelled) << qPrintable(transcripts.join(QLatin1Char('\n')));
    ASSERT_EQ(cancelled->pageList()->count(), 1);
    const QString copy = cancelled->pageList()->item(0)->text();
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("remote data.dat"));
    EXPECT_EQ(kro::test::readFile(copy), bytes);
    cancelled->cancelButton()->click();
    // Cancel itself removes the copy, before the window is deleted.
    EXPECT_FALSE(QFileInfo::exists(copy));
    deleteLaterNow();

    // Ok: the copy stays until the load that reads it has ended.
    Q_EMIT ctrl->currentPlotter()->dropfiles({address});
    // The cancelled window was deleted above, so an empty before list still finds only the new
    // window.
    QPointer<FileSetup> setup = waitForSetup({});
    ASSERT_TRUE(setup);
    const QString second = setup->pageList()->item(0)->text();
    setup->okButton()->click();
    ASSERT_EQ(commands.size(), 1);
    // After Ok the copy must outlive the window, since the emitted command still names it.
    EXPECT_TRUE(QFileInfo::exists(second));
    deleteLaterNow();
    ctrl->on_kroplot(commands.first());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ctrl->m_busy; }, 20000));
    ASSERT_EQ(ctrl->currentPlotter()->curves().size(), 1u);
    EXPECT_EQ(ctrl->currentPlotter()->curves().begin()->second.pointCount(), 3u);
    // Once the load has ended, both the copy and the folder holding it are gone.
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(second).absolutePath()));
}

TEST_F(Drop, AddressesThatCannotBeFetchedAreNamedAndTheRestOpens)
{
    QTemporaryDir served;
    kro::test::writeFile(served.filePath(QStringLiteral("x.dat")), "1 2\n");
    kro::test::FtpServer server(served.path());
    KRO_START_FTP_SERVER(server);
    const QString local = write("a.dat", "1 5\n");
    const QString missing = QStringLiteral("ftp://127.0.0.1:%1/gone.dat").arg(server.port());
    // One drop holds an unsupported http address, a missing FTP file and a local file. Only the
    // local file gets a row, and each failure gets one transcript line, in drop order.
    Q_EMIT ctrl->currentPlotter()->dropfiles({QStringLiteral("http://127.0.0.1/a.dat"), missing, local});
    QPointer<FileSetup> setup = waitForSetup({});
    ASSERT_TRUE(setup);
    ASSERT_EQ(setup->pageList()->count(), 1);
    EXPECT_EQ(setup->pageList()->item(0)->text(), local);
    EXPECT_EQ(transcripts,
              QStringList({QStringLiteral("The protocol `http' is not supported: http://127.0.0.1/a.dat was not "
                                          "opened."),
                           QStringLiteral("Could not fetch %1: 127.0.0.1:%2 refused to send /gone.dat: 550 /gone.dat "
                                          "is not retrievable.")
                               .arg(missing)
                               .arg(server.port())}));
}
