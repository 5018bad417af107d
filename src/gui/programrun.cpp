#include "gui/programrun.h"

#include "core/keptscripts.h"
#include "core/messages.h"
#include "core/ownfiles.h"
#include "core/savefile.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "gui/eula.h"
#include "gui/krogui.h"
#include "gui/startup.h"
#include "importsetup/regexbuilder.h"
#include "miscio/webfetch.h"
#include "platform/embeddedimages.h"
#include "platform/endsignals.h"
#include "platform/platform.h"

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QSplashScreen>
#include <QThread>

#include <cstdio>
#include <memory>
#include <utility>

namespace kro {

namespace {

// Of the program's files in folder that are links to a file in another
// folder, what saves killed midway left beside that file is named, as in
// the user's folders: there the name alone does not prove it the
// program's.
void nameTemporariesBesideLinkedFiles(const QString& folder, const QStringList& names)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(names, QDir::AllEntries | QDir::System | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        if (QFileInfo(path).isSymLink() && !namesSameFile(QFileInfo(fileBehindLink(path)).absolutePath(), folder))
            sayAtStart(abandonedTemporariesNotice(path));
    }
}

// What saves killed midway (a second SIGTERM during the first's end) left
// beside the program's own files: the settings stores and the files of the
// application folder, and the spool files of web fetches a killed run was
// feeding; and the scratch folders of killed runs (settings drafts, a
// store for the run alone). Temporary files of another window still
// running stay.
void removeTemporariesOfKilledRuns()
{
    const QString config = QFileInfo(kro::platform::programSettingsPath()).absolutePath();
    const QStringList settings{QStringLiteral("*.conf")};
    removeAbandonedTemporaries(config, settings);
    nameTemporariesBesideLinkedFiles(config, settings);
    if (const QString app = appFilePath(QString()); !app.isEmpty()) {
        const QStringList own{QStringLiteral("*.ini"), QStringLiteral("*.hist"), QStringLiteral("*.cfg"),
                              QStringLiteral("*.json")};
        removeAbandonedTemporaries(app, own);
        nameTemporariesBesideLinkedFiles(app, own);
    }
    WebFetchWidget::removeAbandonedSpools();
    removeAbandonedScratchFolders();
    // The locks killed runs held on the program's own files; of a settings
    // file reached through a link, the lock is beside the file it names.
    removeAbandonedLocks(config, settings);
    for (const QString& path : {kro::platform::programSettingsPath(), kro::platform::regexBuilderSettingsPath()})
        removeAbandonedLock(fileBehindLink(path));
    if (const QString app = appFilePath(QString()); !app.isEmpty())
        removeAbandonedLocks(app, {QStringLiteral("*.ini"), QStringLiteral("*.hist"), QStringLiteral("*.cfg"),
                                   QStringLiteral("*.json")});
}

// A temporary folder that cannot take the program's scratch files is said,
// and where they go instead.
void sayTemporaryFolderProblem()
{
    const TemporaryFolderCheck check = checkTemporaryFolder();
    if (check.problem.isEmpty())
        return;
    const QString instead = temporaryFolder();
    sayAtStart(QCoreApplication::translate("Settings", "Warning: The temporary folder\n%1\n%2cannot be used: %3.\n%4")
                   .arg(check.folder,
                        check.fromEnvironment ? QCoreApplication::translate("Settings", "(named by TMPDIR) ")
                                              : QString(),
                        check.problem,
                        instead.isEmpty()
                            ? QCoreApplication::translate("Settings", "The program makes its scratch files beside "
                                                                      "the files it saves.")
                            : QCoreApplication::translate("Settings", "The program keeps its scratch files in\n%1")
                                  .arg(instead)));
}

} // namespace

int runProgram(QApplication& app, const QStringList& arguments)
{
    // SIGTERM, SIGHUP and SIGINT end the program as its window would,
    // without asking; one that comes before the window stands ends the start.
    std::unique_ptr<KROGui> window;
    int endedEarly = 0;
    auto endSignals = std::make_unique<kro::platform::EndSignals>();
    QObject::connect(endSignals.get(), &kro::platform::EndSignals::received, &app, [&](int number) {
        if (window)
            window->endFromOutside(number);
        else if (endedEarly == 0)
            endedEarly = number;
        // Every event loop ends, also that of a dialog open now.
        QCoreApplication::exit(0);
    });

    removeTemporariesOfKilledRuns();
    sayTemporaryFolderProblem();
    // The settings files are looked at before anything reads or writes
    // them; the window says what was found, and the agreement, which the
    // settings keep, why it is asked again.
    // (Found without opening them: what stands there may be a FIFO.)
    const QString settingsNotice = checkSettingsFileAtStart(kro::platform::programSettingsPath());
    // The regular-expression tool's list of searches holds up to its
    // number of texts on one line.
    checkSettingsFileAtStart(kro::platform::regexBuilderSettingsPath(),
                             RegexBuilder::kMaxHistory * kLongestSettingsLine,
                             RegexBuilder::kMaxHistory * kLongestSettingsLine + kLargestSettingsFile);
    const QString version = kro::versionString();
    // Each write rewrites the settings file: only a new value is written.
    for (const auto& [key, value] : {std::pair{QStringLiteral("version"), version},
                                     std::pair{QStringLiteral("builddate"), kro::buildDateString()}})
        if (readSettingText(key, QString()) != value)
            writeSetting(key, value);
    // A host reading standard output gets its replies there and nothing else.
    if (startsHostLink(arguments))
        setStandardOutputForHost(true);
    printProgressWord("\nProgram started");

    std::unique_ptr<QSplashScreen> splash;
    if (arguments.size() == 1) {
        const QImage image = findEmbeddedImage(QStringLiteral("kro_w_txt.png"));
        QPixmap pixmap = QPixmap::fromImage(image);
        if (!image.isNull())
            pixmap.setMask(QBitmap::fromImage(image.createAlphaMask()));
        splash = std::make_unique<QSplashScreen>(pixmap);
        if (!pixmap.mask().isNull())
            splash->setMask(pixmap.mask());
        splash->show();
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 1000 && endedEarly == 0) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
    }

    if (getEula() != version && splash)
        splash->hide();
    if (endedEarly != 0 || !EULA::acceptedOnce(version, settingsNotice))
        return endedEarly != 0 ? 0 : -1;

    window = std::make_unique<KROGui>(arguments);
    QObject::connect(window.get(), &KROGui::closed, &app, &QApplication::quit);
    if (!window->startupError().isEmpty())
        std::fprintf(stderr, "kro: start-up arguments ignored: %s\n", qPrintable(window->startupError()));
    if (splash) {
        splash->finish(window.get());
        splash.reset();
    }
    // From exit() (the toolkit's end when the display is lost) the unsaved
    // scripts' texts are still kept.
    kro::keepHeldScriptsAtExit(true);
    // A signal that came while the window was being built.
    if (endedEarly != 0)
        window->endFromOutside(endedEarly);
    // A start-up script whose "exit" ran before the event loop (its first
    // line) has closed the window already: the program ends as after any
    // exit, without a loop nothing would end.
    const int result = window->hasClosed() ? 0 : app.exec();
    // The end has begun: a signal now has its default action.
    endSignals.reset();
    window.reset();
    kro::keepHeldScriptsAtExit(false);
    return result;
}

} // namespace kro
