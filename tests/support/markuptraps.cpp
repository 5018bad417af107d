/*
 * Builds what tests use to check that showing markup opens no file it names. A FIFO is watched by
 * a writer thread that counts each opening for reading, and a list of markup spellings names that
 * FIFO. A scope sets the current folder, a resource provider records and vets every name it is
 * asked for, and a timer notes and then closes the next dialog. PipeTrap's destructor must wake
 * the writer thread's blocked open before it joins that thread. RecordingResourceRule passes each
 * request on to the provider it replaced and puts that provider back when it is destroyed.
 */
#include "support/markuptraps.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/textresources.h"

namespace kro::test {

PipeTrap::PipeTrap(const QString& name) : m_path(m_dir.filePath(name))
{
    const QByteArray native = QFile::encodeName(m_path);
    // On failure no thread is started, so the destructor's joinable check skips the shutdown.
    if (!m_dir.isValid() || ::mkfifo(native.constData(), 0600) != 0) {
        ADD_FAILURE() << "cannot make the pipe " << m_path.toStdString();
        return;
    }
    // Each reader's opening is met by a writer that closes at once: the
    // reader sees the end of the pipe and goes on.
    m_writer = std::thread([this, native] {
        for (;;) {
            // Opening a FIFO for writing blocks until a reader opens it, so each pass of the loop
            // meets one reader.
            const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
            // Checked after the open returns, because the destructor's own opening is what wakes
            // this thread and must not be counted.
            if (m_closing.load()) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            if (fd >= 0) {
                ++m_openings;
                ::close(fd);
            }
        }
    });
}

PipeTrap::~PipeTrap()
{
    if (m_writer.joinable()) {
        // Set before the destructor's opening, so that the writer woken by it returns instead of
        // counting it and waiting again.
        m_closing = true;
        // Meets the writer's waiting opening; it sees the closing and ends.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_writer.join();
        // A read-only, non-blocking open of a FIFO succeeds without a writer, and its descriptor
        // is closed only once the writer has ended.
        if (fd >= 0)
            ::close(fd);
    }
}

std::vector<HostileMarkup> hostileMarkups(const PipeTrap& trap)
{
    const QString p = trap.path();
    const QString fileUrl = QUrl::fromLocalFile(p).toString();
    QString encoded = QString::fromLatin1(QUrl::fromLocalFile(p).toEncoded());
    // Forces an escape into the address even when the path has nothing to escape; this only
    // happens if the path contains "trap", as the default name does.
    encoded.replace(QLatin1String("trap"), QLatin1String("%74rap"));
    QString entities = p;
    // Each '/' becomes a character reference, so the path appears only after entities are decoded.
    entities.replace(QLatin1Char('/'), QLatin1String("&#47;"));
    // The bare file name reaches the pipe only when the current folder is the trap's folder, which
    // CurrentFolder can set.
    const QString name = QFileInfo(p).fileName();
    std::vector<HostileMarkup> markups = {
        {"second src", QStringLiteral("404 <img src=\"x\" src=\"%1\">").arg(p)},
        {"capitals", QStringLiteral("<IMG SRC=\"%1\">").arg(p)},
        {"unquoted", QStringLiteral("<img width=8 src=%1>").arg(p)},
        {"single quotes", QStringLiteral("<img src='%1'>").arg(p)},
        {"attribute on the next lines", QStringLiteral("<img\nalt=\"a\"\nsrc\n=\n\"%1\">").arg(p)},
        {"blank after <", QStringLiteral("a < img src=\"%1\">").arg(p)},
        {"no blank between attributes", QStringLiteral("<img src=\"x\"src=\"%1\">").arg(p)},
        {"entities", QStringLiteral("<img src=\"%1\">").arg(entities)},
        {"second table background",
         QStringLiteral("<table background=\"x\" background=\"%1\"><tr><td>c</td></tr></table>").arg(p)},
        {"cell background", QStringLiteral("<table><tr><td background=%1>c</td></tr></table>").arg(p)},
        {"body background", QStringLiteral("<html><body background=\"%1\">b</body></html>").arg(p)},
        {"style attribute", QStringLiteral("<p style=\"background-image: url(%1)\">s</p>").arg(p)},
        {"style sheet", QStringLiteral("<style>p { background-image: url(\"%1\") }</style><p>s</p>").arg(p)},
        {"file address", QStringLiteral("<img src=\"%1\">").arg(fileUrl)},
        {"percent-encoded file address", QStringLiteral("<img src=\"%1\">").arg(encoded)},
        {"relative name", QStringLiteral("<img src=\"%1\">").arg(name)},
    };
    // The toolkit tries a name without a suffix with each image suffix.
    if (p.endsWith(QLatin1String(".png")))
        markups.push_back({"name without its suffix", QStringLiteral("<img src=\"%1\">").arg(p.chopped(4))});
    return markups;
}

CurrentFolder::CurrentFolder(const QString& folder) : m_old(QDir::currentPath()) { QDir::setCurrent(folder); }
CurrentFolder::~CurrentFolder() { QDir::setCurrent(m_old); }

RecordingResourceRule::RecordingResourceRule()
    : m_previous(QTextDocument::defaultResourceProvider()), m_asked(std::make_shared<QStringList>())
{
    // The lambda holds its own share of the list, so asked() reads the names that were recorded
    // through m_asked.
    QTextDocument::setDefaultResourceProvider([asked = m_asked, previous = m_previous](const QUrl& name) {
        asked->append(name.toString());
        const QString kind = kro::fileReadProblem(kro::textResourcePath(name));
        // A non-empty kind from fileReadProblem for the resource's path fails the test, and that
        // kind is named in the message.
        EXPECT_TRUE(kind.isEmpty()) << "the rule was asked for " << name.toString().toStdString() << ", "
                                    << kind.toStdString();
        // Passing the request on keeps the program's answers unchanged, and an empty QVariant is
        // returned when there was no earlier provider.
        return previous ? previous(name) : QVariant();
    });
}

RecordingResourceRule::~RecordingResourceRule() { QTextDocument::setDefaultResourceProvider(m_previous); }

QStringList RecordingResourceRule::asked() const { return *m_asked; }

void noteAndCloseNextDialog(ShownDialog& shown, int tries)
{
    // With the default of 300 tries the first check runs at once and the retries follow every 10
    // ms, so the search gives up after about 3 s.
    QTimer::singleShot(tries == 300 ? 0 : 10, [&shown, tries] {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // If no modal widget is active, the last visible top-level dialog that is found is
            // used.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                    dialog = d;
        }
        if (!dialog) {
            if (tries > 0)
                noteAndCloseNextDialog(shown, tries - 1);
            else
                ADD_FAILURE() << "no dialog was shown";
            return;
        }
        // QMessageBox gives its text label this object name; any other dialog falls back to its
        // first QLabel.
        QLabel* label = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label)
            label = dialog->findChild<QLabel*>();
        if (label) {
            // Rendering the dialog makes it paint before its text is noted.
            dialog->grab();
            shown = {label->textFormat(), label->text(), true};
        }
        // Ends the dialog as rejected, which lets the call that opened it return; shown is
        // captured by reference, so it must still exist when the timer fires.
        dialog->done(QDialog::Rejected);
    });
}

} // namespace kro::test
