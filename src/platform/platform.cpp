/*
 * Start-up settings and system queries for Linux: a SIGXFSZ handler, the C numeric locale, the
 * application identity, free memory from /proc/meminfo and a restart under huge-page tunables.
 * restartWithHugePages runs before anything else in main, since a successful execv replaces the
 * process. availableMemoryBytes only reads the file and leaves the parse to
 * availableMemoryFromMeminfo.
 */
#include "platform/platform.h"

#include "core/savefile.h"
#include "core/textresources.h"
#include "platform/hugepagestart.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kro::platform {

namespace {
void noteFileSizeSignal(int) {}
} // namespace

void surviveFileSizeLimit()
{
    // A handler rather than SIG_IGN: an ignored signal stays ignored in
    // the programs this one starts, a handler does not.
    struct sigaction action {};
    action.sa_handler = noteFileSizeSignal;
    // SA_RESTART resumes the system calls the signal interrupts instead of failing them with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}

void useCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

QString whyNoWorkingFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return kro::systemReason(errno);
    if (!S_ISDIR(st.st_mode))
        return kro::systemReason(ENOTDIR);
    // On a directory X_OK is search permission, which is needed to reach anything inside; read and
    // write rights are not checked here.
    if (::access(name.constData(), X_OK) != 0)
        return kro::systemReason(errno);
    return QString();
}

void setUpApplication()
{
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setOrganizationDomain(QString());
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    useCNumericLocale();
    kro::installTextResourceRule();
}

long long availableMemoryFromMeminfo(const QByteArray& meminfo)
{
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        // Skips the 13 characters of "MemAvailable:", so "MemAvailable:   8123456 kB" gives
        // ["8123456", "kB"] and 8123456 × 1024 = 8318418944 bytes; an unknown unit counts as
        // bytes.
        const QList<QByteArray> parts = line.mid(13).simplified().split(' ');
        if (parts.isEmpty())
            return -1;
        bool ok = false;
        const long long value = parts[0].toLongLong(&ok);
        if (!ok || value < 0)
            return -1;
        long long unit = 1;
        if (parts.size() > 1) {
            const QByteArray u = parts[1].toLower();
            if (u == "kb")
                unit = 1024;
            else if (u == "mb")
                unit = 1024 * 1024;
            else if (u == "gb")
                unit = 1024LL * 1024 * 1024;
        }
        return value * unit;
    }
    // Text without a MemAvailable line gives -1.
    return -1;
}

long long availableMemoryBytes()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // /proc files report size 0: read until the end.
    return availableMemoryFromMeminfo(f.readAll());
}

} // namespace kro::platform

namespace kro::platform {

QByteArray tunablesWithHugePages(const QByteArray& current)
{
    return QByteArray::fromStdString(tunablesWithHugePagesText(current.constData()));
}

void restartWithHugePages(char** argv)
{
    if (!prepareHugePageStart())
        return;
    ::execv("/proc/self/exe", argv);
    // The start failed: go on as before, without huge pages.
    ::unsetenv(kHugePagesSetMarker);
}

} // namespace kro::platform
