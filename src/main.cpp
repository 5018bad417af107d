// Program entry of kro: application set-up; the run itself (splash,
// agreement, main window) is kro::runProgram.
#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QThreadPool>

#include "core/filenames.h"
#include "core/linecolors.h"
#include "core/messages.h"
#include "core/settings.h"
#include "platform/inputdialog.h"
#include "gui/programrun.h"
#include "platform/platform.h"

#include <cstring>

int main(int argc, char** argv)
{
    kro::platform::restartWithHugePages(argv);
    kro::platform::surviveFileSizeLimit();
    kro::setDebugMode(false);
    kro::setVerbose(false);

    // The toolkit sees only the program path; the real arguments go to the
    // main window (the platform comes from QT_QPA_PLATFORM). Each is a word
    // as the shell passed it, its bytes kept: a name that is not UTF-8 (an
    // old archive's Latin-1) still opens its file.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << kro::decodeFileName(argv[i], qsizetype(std::strlen(argv[i])));
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    kro::platform::setUpApplication();
    // The painter hands the rows of every long line, rectangle or image it
    // draws on to the toolkit's global pool, one task per 64 rows and a
    // thread per core, and waits for them. On the program's small pictures
    // the hand-overs cost more than the drawing (a scripted start made two
    // thirds of its thread switches there and started eight threads for
    // them): one thread takes them all. The program's own long work runs on
    // a pool of its own (platform/backgroundpool.h).
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    loadLineColors();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    palette.setColor(QPalette::Button, QColor(240, 240, 240));
    QApplication::setPalette(palette);
    // Tool windows have no parent; the program ends with the main window.
    QApplication::setQuitOnLastWindowClosed(false);
    // The plot's two-number prompts use the program's input dialog.
    InputDialog::installAsTwoNumberPrompt();

    return kro::runProgram(app, arguments);
}
