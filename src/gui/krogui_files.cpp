// Working directory, listings, external programs, chosen files and the
// tool windows.
#include "gui/krogui.h"

#include "base/dirbrowser.h"
#include "command/commandedit.h"
#include "command/krseditor.h"
#include "core/exceptions.h"
#include "core/fileutils.h"
#include "core/settings.h"
#include "core/statfunctions.h"
#include "core/stringutils.h"
#include "gui/windowtexts.h"
#include "importsetup/regexbuilder.h"
#include "platform/desktopopen.h"
#include "platform/ftpclient.h"
#include "platform/platform.h"
#include "platform/prompter.h"
#include "plot/plotter.h"
#include "tabs/plotterctrl.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

// Server addresses are ignored outright. An empty path falls back first to the stored
// workspacepath setting and then to the process's current folder. Quotes are stripped and the home
// prefix expanded before the change is tried.
void KROGui::setCurrentPath(const QString& path)
{
    // The working folder stays on this computer while the browser shows a
    // folder on a server.
    if (kro::isFtpAddress(path) || kro::isUnsupportedAddress(path))
        return;
    QString p = path;
    if (p.isEmpty())
        p = readSettingText(QStringLiteral("workspacepath"), QString());
    if (p.isEmpty())
        p = QDir::currentPath();
    p.remove(QLatin1Char('"'));
    p = kro::platform::expandHome(p);
    // On failure the browser is left as it was, and the reason from the platform is added to the
    // message only when one is given.
    if (!QDir::setCurrent(p)) {
        const QString why = kro::platform::whyNoWorkingFolder(p);
        say(why.isEmpty() ? tr("Error: Working directory could not be changed to %1.").arg(p)
                          : tr("Error: Working directory could not be changed to %1 (%2).").arg(p, why));
        return;
    }
    // The directory browser follows the working directory; a directory
    // entered there is the browser's already and does not bounce back.
    if (m_dirBrowser && QDir(m_dirBrowser->dirPath()) != QDir(QDir::currentPath())) {
        // The message appears only when the browser had to move, so a folder entered in the
        // browser itself changes the folder silently.
        verbose(ZEVOVE::INFO, tr("Working directory set to %1.").arg(p));
        disconnect(m_dirBrowser, &DirBrowser::dirEntered, this, &KROGui::setCurrentPath);
        m_dirBrowser->setDir(QDir::currentPath());
        connect(m_dirBrowser, &DirBrowser::dirEntered, this, &KROGui::setCurrentPath);
    }
}

void KROGui::setWorkspacePath()
{
    const QString start = m_dirBrowser ? m_dirBrowser->dirPath() : QDir::currentPath();
    const QString dir = kro::prompter().getExistingDirectory(this, tr("Set Workspace Path"), start);
    // A cancelled dialog returns an empty path, so no setting is written.
    if (dir.isEmpty())
        return;
    // The browser gets a trailing slash so the URL names a folder; after that the setting is
    // stored and the working folder changed, in that order.
    if (m_dirBrowser)
        m_dirBrowser->setUrl(QUrl::fromLocalFile(dir + QLatin1Char('/')));
    writeStringSetting(QStringLiteral("workspacepath"), dir);
    setCurrentPath(dir);
    say(tr("Workspace path set to %1.").arg(dir));
}

void KROGui::on_showDir() { say(QDir::currentPath()); }

void KROGui::on_ls(const QString& path, bool longListing)
{
    QString pattern = kro::platform::expandHome(path);
    if (pattern.isEmpty())
        pattern = QStringLiteral("*");
    else if (QFileInfo(pattern).isDir())
        pattern = QDir(pattern).filePath(QStringLiteral("*"));
    try {
        const auto entries = SCUtilities::listMatching(pattern.toStdString(),
                                                       SCUtilities::LIST_FILES | SCUtilities::LIST_DIRECTORIES);
        // An empty listing would print nothing at all.
        if (entries.empty())
            say(tr("No file matches %1.").arg(path.isEmpty() ? pattern : path));
        else
            say(directoryListing(entries, longListing));
    } catch (const std::exception& e) {
        say(QString::fromStdString(e.what()));
    }
}

// Starts a program without waiting; false when it cannot start.
static bool startProgram(const std::vector<std::string>& tokens)
{
    if (tokens.empty())
        return false;
    // The first token is the program and the rest are its arguments. No shell is involved, so
    // quoting is handled entirely by splitQuoted.
    QStringList args;
    for (std::size_t i = 1; i < tokens.size(); ++i)
        args << QString::fromStdString(tokens[i]);
    return QProcess::startDetached(QString::fromStdString(tokens.front()), args);
}

void KROGui::on_exec(const QString& commandLine)
{
    // Statistics are substituted into the text from the active plot's curves and view; with no
    // active plot the text runs unchanged.
    if (!functionsFreeOfCurveOperator(commandLine)) {
        say(tr("The exec command must not include compound functions.\nFunctions must not include the \"cj\" "
               "operator."));
        return;
    }
    QString text = commandLine;
    // A failure in substitution or in splitting stops the command before anything is started.
    try {
        if (Plotter* p = activePlotter())
            text = substituteStatistics(p->curves(), p->view(), commandLine,
                                        [p](const IdArray& ids) { return p->resolveCurveIds(ids).ids(); });
    } catch (const std::exception& e) {
        say(QString::fromStdString(e.what()));
        return;
    }
    say(tr("Executing: %1").arg(text));
    std::vector<std::string> tokens;
    try {
        tokens = SCUtilities::splitQuoted(text.toStdString());
    } catch (const std::exception& e) {
        say(QString::fromStdString(e.what()));
        return;
    }
    if (tokens.empty())
        return;
    if (!startProgram(tokens))
        verbose(ZEVOVE::ERROR, tr("Failed to start: %1").arg(QString::fromStdString(tokens.front())));
}

void KROGui::on_datafileView(const QString& path)
{
    // With no viewer configured, the file goes to the system's default program.
    const QString viewer = getDataFileViewer();
    if (!viewer.isEmpty()) {
        // The viewer setting may carry its own options; the file is one
        // more argument, so no shell is needed.
        std::vector<std::string> tokens = SCUtilities::splitQuoted(viewer.toStdString());
        tokens.push_back(path.toStdString());
        if (!startProgram(tokens))
            verbose(ZEVOVE::ERROR, tr("Failed to start: %1").arg(viewer + QLatin1Char(' ') + path));
        return;
    }
    if (!kro::platform::openWithDefaultProgram(path))
        verbose(ZEVOVE::ERROR, tr("Failed to start: %1").arg(path));
}

void KROGui::on_fileSelected(const QString& path)
{
    // Both patterns are compiled once and matched without regard to case, so "Run.KRS" counts as a
    // script.
    static const QRegularExpression script(QStringLiteral("(^.+\\.krs$)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression image(QStringLiteral("(^.+\\.png$)|(^.+\\.jpg$)|(^.+\\.bmp$)|(^.+\\.gif$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The checks run in order: a script or image on a server is refused, then .krs files run, then
    // images open externally. Everything else, including other server files, is handed to
    // m_plotterCtrl as a dropped file.
    if (kro::isFtpAddress(path) && (script.match(path).hasMatch() || image.match(path).hasMatch())) {
        say(tr("Scripts and images on an FTP server are not run or shown from there: copy %1 to a folder of this "
               "computer first.")
                .arg(path));
    } else if (script.match(path).hasMatch()) {
        say(tr("Running KroScript: %1").arg(path));
        on_kroscript(path);
    } else if (image.match(path).hasMatch()) {
        if (!kro::platform::openWithDefaultProgram(path))
            verbose(ZEVOVE::ERROR, tr("Failed to start: %1").arg(path));
    } else {
        m_plotterCtrl->on_dropfiles(QStringList{path});
    }
}

KRSEditor* KROGui::makeScriptEditor(const QString& file)
{
    // The new editor replaces whatever m_scriptEditor held; the callers shown create one only when
    // none exists.
    m_scriptEditor = new KRSEditor(file);
    connect(m_scriptEditor, &KRSEditor::run, this, &KROGui::on_krsrun);
    connect(m_scriptEditor, &KRSEditor::newFileSaved, this, &KROGui::on_newScriptSaved);
    return m_scriptEditor;
}

static void bringToFront(QWidget* window)
{
    // A minimized window is restored first, since show and raise alone leave it minimized.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void KROGui::on_showKRSEditor()
{
    if (!m_scriptEditor)
        makeScriptEditor(QString());
    bringToFront(m_scriptEditor);
}

void KROGui::on_kroscriptEdit(const QString& path)
{
    // A first call opens the editor on the path, a file already open gets its tab selected, and
    // any other file is loaded into the existing editor.
    if (!m_scriptEditor) {
        makeScriptEditor(path);
    } else if (KRSEdit* tab = m_scriptEditor->tabOf(path)) {
        m_scriptEditor->tabWidget()->setCurrentWidget(tab);
    } else {
        m_scriptEditor->loadFileContents(path);
    }
    bringToFront(m_scriptEditor);
}

void KROGui::on_newScriptSaved(const QString&)
{
    // Whatever folder the browser shows is read again: the script may have
    // gone into it under another spelling of its path (a link), or into a
    // folder below it that the save dialog created.
    if (m_dirBrowser)
        m_dirBrowser->rereadDir();
}

void KROGui::on_regextest()
{
    // The regex tool is created on first use and kept, so it is the same window each time it is
    // shown.
    if (!m_regexTool)
        m_regexTool = new RegexBuilder;
    m_regexTool->show();
    m_regexTool->raise();
    m_regexTool->activateWindow();
}

