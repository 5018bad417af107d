/*
 * Keeps one process-wide table from resolved paths to the names as written, behind a single mutex
 * so any thread may record or look names up, and shortens a path against a working folder for
 * display.
 */
#include "core/typednames.h"

#include <QDir>
#include <QHash>

#include <mutex>

namespace kro {

namespace {
struct Names {
    std::mutex mutex;
    QHash<QString, QString> written; // resolved path -> name as written
};
Names& names()
{
    static Names n;
    return n;
}
} // namespace

void rememberTypedName(const QString& resolvedPath, const QString& written)
{
    Names& n = names();
    const std::lock_guard<std::mutex> lock(n.mutex);
    // Equal pairs are not stored, since typedName's fallback already returns the path itself.
    if (resolvedPath != written)
        n.written.insert(resolvedPath, written);
}

QString typedName(const QString& path)
{
    Names& n = names();
    const std::lock_guard<std::mutex> lock(n.mutex);
    return n.written.value(path, path);
}

QString nameInFolder(const QString& path, const QString& workingFolder)
{
    if (path.isEmpty())
        return path;
    const QDir folder(workingFolder);
    const QString whole = QDir::cleanPath(folder.absoluteFilePath(path));
    const QString relative = folder.relativeFilePath(whole);
    // On a tie, the relative form wins.
    return relative.size() <= whole.size() ? relative : whole;
}

} // namespace kro
