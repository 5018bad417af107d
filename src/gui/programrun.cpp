#include "gui/programrun.h"

#include "core/keptscripts.h"
#include "core/messages.h"
#include "core/settings.h"
#include "gui/eula.h"
#include "gui/krogui.h"
#include "gui/startup.h"
#include "platform/embeddedimages.h"
#include "platform/endsignals.h"

#include <QApplication>
#include <QBitmap>
#include <QElapsedTimer>
#include <QSplashScreen>
#include <QThread>

#include <cstdio>
#include <memory>
#include <utility>

namespace kro {

int runProgram(QApplication& app, const QStringList& arguments)
{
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
        while (shown.elapsed() < 1000) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
    }

    if (getEula() != version && splash)
        splash->hide();
    if (!EULA::acceptedOnce(version))
        return -1;

    auto window = std::make_unique<KROGui>(arguments);
    QObject::connect(window.get(), &KROGui::closed, &app, &QApplication::quit);
    if (!window->startupError().isEmpty())
        std::fprintf(stderr, "kro: start-up arguments ignored: %s\n", qPrintable(window->startupError()));
    if (splash) {
        splash->finish(window.get());
        splash.reset();
    }
    // SIGTERM and SIGHUP end the program as its window would, without
    // asking; from exit() (the toolkit's end when the display is lost) the
    // unsaved scripts' texts are still kept.
    auto endSignals = std::make_unique<kro::platform::EndSignals>();
    QObject::connect(endSignals.get(), &kro::platform::EndSignals::received, window.get(), [&window](int number) {
        window->endFromOutside(number);
        // Every event loop ends, also that of a dialog open now.
        QCoreApplication::exit(0);
    });
    kro::keepHeldScriptsAtExit(true);
    const int result = app.exec();
    // The end has begun: a signal now has its default action.
    endSignals.reset();
    window.reset();
    kro::keepHeldScriptsAtExit(false);
    return result;
}

} // namespace kro
