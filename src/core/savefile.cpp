#include "core/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kro {

bool writeFileReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name given"));
    if (QFileInfo(path).isDir())
        return fail(QStringLiteral("%1 is a folder").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(whyNotWritable(path, file.errorString()));
    // A disk that fills up takes part of a write without an error; the
    // rest, written again, gets the system's reason. The data is buffered:
    // a full disk often shows only when it is flushed, so the flush and the
    // size written are checked before the rename.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != bytes.size() || !file.flush() || file.size() != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting(); // the temporary file goes with the object
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

QString whyNotWritable(const QString& path, const QString& fallback)
{
    const QFileInfo info(path);
    const QString asked = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    if (::access(QFile::encodeName(asked).constData(), W_OK) == 0)
        return fallback;
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace kro
