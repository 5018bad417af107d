// A plugin the real program loads in tests (QT_QPA_GENERIC_PLUGINS=krotypist,
// QT_PLUGIN_PATH naming the folder above "generic"): it plays the user's
// hands. Once the main window shows, it opens the script editor from the
// Tools menu, types the text of KRO_TYPIST_TEXT into it key by key (a line
// feed is the Return key) and then writes "typist: typed" to standard
// error, so that a test knows the editor holds unsaved text. With
// KRO_TYPIST_EXIT=1 it then calls exit(1) at once, right after the last
// key, from the event loop, as the toolkit's X11 plugin does when the
// display connection breaks. With KRO_TYPIST_OPEN naming a file it opens
// that file in the editor instead of typing, as the editor's Open does,
// after writing "typist: opening" to standard error.
//
// With KRO_TYPIST_CONSOLE=1 it reads instead of typing: it accepts the
// licence agreement when that is asked (writing "typist: agreement", after
// the text the dialog shows of why it is asked between "typist: agreement
// reason" and "typist: reason end" where it shows one), and
// once the main window shows it writes the text of the Command Window
// between the lines "typist: console" and "typist: console end" and closes
// the window, which ends the program as the user's close would.
#include <QAction>
#include <QApplication>
#include <QGenericPlugin>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

class Typist : public QObject {
public:
    Typist()
    {
        auto* timer = new QTimer(this);
        timer->setInterval(50);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            if (step())
                timer->stop();
        });
        timer->start();
    }

private:
    // One look at the windows; true once the text is typed.
    bool step()
    {
        if (qEnvironmentVariable("KRO_TYPIST_CONSOLE") == QLatin1String("1"))
            return readConsole();
        QWidget* main = nullptr;
        QWidget* editor = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("KROGui") && w->isVisible())
                main = w;
            if (w->windowTitle() == QLatin1String("KroScript Editor") && w->isVisible())
                editor = w;
        }
        if (!main)
            return false;
        if (!editor) {
            if (!m_asked)
                for (QAction* a : main->findChildren<QAction*>())
                    if (a->text() == QLatin1String("KroScript Editor")) {
                        m_asked = true;
                        a->trigger();
                        break;
                    }
            return false;
        }
        auto* edit = editor->findChild<QPlainTextEdit*>();
        if (!edit)
            return false;
        if (const QString open = qEnvironmentVariable("KRO_TYPIST_OPEN"); !open.isEmpty()) {
            // The editor may ask something in a loop of its own, where this
            // timer fires again.
            if (m_opened)
                return false;
            m_opened = true;
            std::fprintf(stderr, "typist: opening\n");
            std::fflush(stderr);
            QMetaObject::invokeMethod(editor, "loadFileContents", Q_ARG(QString, open));
            std::fprintf(stderr, "typist: opened\n");
            std::fflush(stderr);
            return true;
        }
        edit->setFocus();
        for (const QChar c : qEnvironmentVariable("KRO_TYPIST_TEXT")) {
            const bool newLine = c == QLatin1Char('\n');
            const int key = newLine ? int(Qt::Key_Return) : int(c.toUpper().unicode());
            const QString text = newLine ? QStringLiteral("\r") : QString(c);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(edit, &release);
        }
        std::fprintf(stderr, "typist: typed\n");
        std::fflush(stderr);
        if (qEnvironmentVariable("KRO_TYPIST_EXIT") == QLatin1String("1")) {
            std::fprintf(stderr, "typist: exit(1)\n");
            std::exit(1);
        }
        return true;
    }

    // One look for the agreement and the main window; true once the
    // console was read.
    bool readConsole()
    {
        QWidget* main = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("End User License Agreement") && w->isVisible()) {
                // What the dialog says of why it is asked, when it says it.
                if (const auto* reason = w->findChild<QLabel*>(QStringLiteral("reason")))
                    std::fprintf(stderr, "typist: agreement reason\n%s\ntypist: reason end\n",
                                 qPrintable(reason->text()));
                for (QPushButton* b : w->findChildren<QPushButton*>())
                    if (b->text() == QLatin1String("Accept")) {
                        std::fprintf(stderr, "typist: agreement\n");
                        std::fflush(stderr);
                        b->click();
                        return false;
                    }
            }
            if (w->objectName() == QLatin1String("KROGui") && w->isVisible())
                main = w;
        }
        if (!main)
            return false;
        for (QPlainTextEdit* edit : main->findChildren<QPlainTextEdit*>())
            if (edit->toPlainText().startsWith(QLatin1String("Command Window"))) {
                std::fprintf(stderr, "typist: console\n%s\ntypist: console end\n", qPrintable(edit->toPlainText()));
                std::fflush(stderr);
                main->close();
                return true;
            }
        return false;
    }

    bool m_asked = false;
    bool m_opened = false;
};

} // namespace

class TypistPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "typist.json")

public:
    QObject* create(const QString&, const QString&) override { return new Typist; }
};

#include "typist.moc"
