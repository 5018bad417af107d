/*
 * Lets tests that run as root act as kOrdinaryUser: a scoped switch of the effective ids, handing
 * over a file tree, search permission on the folders above a path, and a hook that drops root for
 * good in a child process. When the process is not root, each of these does nothing and reports
 * success.
 */
#include "support/ordinaryuser.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kro::test {

AsOrdinaryUser::AsOrdinaryUser()
{
    if (::geteuid() != 0) {
        m_ok = true;
        return;
    }
    // The group first: once the user is no longer root it may not change.
    if (::setresgid(kOrdinaryUser, kOrdinaryUser, 0) != 0)
        return;
    // The saved ids stay 0, so the destructor can return to root; if the user switch fails, the
    // group is switched back.
    if (::setresuid(kOrdinaryUser, kOrdinaryUser, 0) != 0) {
        ::setresgid(0, 0, 0);
        return;
    }
    m_switched = m_ok = true;
}

AsOrdinaryUser::~AsOrdinaryUser()
{
    if (!m_switched)
        return;
    ::setresuid(0, 0, 0);
    ::setresgid(0, 0, 0);
}

bool giveToOrdinaryUser(const QString& path)
{
    if (::geteuid() != 0)
        return true;
    const auto give = [](const QString& p) {
        // lchown changes a symbolic link itself, not the file it points to.
        return ::lchown(QFile::encodeName(p).constData(), kOrdinaryUser, kOrdinaryUser) == 0;
    };
    bool given = give(path);
    // A link to a folder is not followed into.
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
        QDirIterator it(path, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        // Every entry is tried even after a failure, and the result is false if any change failed.
        while (it.hasNext())
            given = give(it.next()) && given;
    }
    return given;
}

bool letOrdinaryUserReach(const QString& path)
{
    bool reached = true;
    // Walks up from the path's folder, stopping before "/": for /tmp/a/b/f it visits /tmp/a/b,
    // /tmp/a and /tmp.
    for (QString folder = QFileInfo(path).absolutePath(); folder != QLatin1String("/");
         folder = QFileInfo(folder).absolutePath()) {
        struct stat st {};
        const QByteArray name = QFile::encodeName(folder);
        // Folders that cannot be read with stat, or that others can already search, are left
        // alone.
        if (::stat(name.constData(), &st) != 0 || (st.st_mode & S_IXOTH) != 0)
            continue;
        reached = ::chmod(name.constData(), (st.st_mode & 07777) | S_IXOTH) == 0 && reached;
    }
    return reached;
}

std::function<void()> runAsOrdinaryUser()
{
    if (::geteuid() != 0)
        return {};
    // The supplementary groups go first, then the group, then the user, because once the user id
    // changes the others can no longer be changed; if a switch fails, the process exits with 126.
    return [] {
        ::setgroups(0, nullptr);
        if (::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0)
            ::_exit(126);
    };
}

} // namespace kro::test
