#include "core/textresources.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace kro {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("RichText", text); }

// File systems whose files claim a size they do not have (or none) and may
// block or never end when read.
bool isSystemTable(long type)
{
    constexpr long kProc = 0x9fa0, kSysfs = 0x62656572, kDebugfs = 0x64626720, kTracefs = 0x74726163,
                   kSecurityfs = 0x73636673, kCgroup = 0x27e0eb, kCgroup2 = 0x63677270, kBpf = 0xcafe4a11;
    for (long t : {kProc, kSysfs, kDebugfs, kTracefs, kSecurityfs, kCgroup, kCgroup2, kBpf})
        if (type == t)
            return true;
    return false;
}

QString kindProblem(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return tr("a folder");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return tr("a device");
    if (S_ISFIFO(st.st_mode))
        return tr("a pipe");
    if (S_ISSOCK(st.st_mode))
        return tr("a socket");
    if (!S_ISREG(st.st_mode))
        return tr("not a regular file");
    if (st.st_size > kMaxTextResourceBytes)
        return tr("a file larger than %1 MiB").arg(kMaxTextResourceBytes >> 20);
    return QString();
}

// The bytes of a built-in resource or of a regular local file within the
// bound; nothing for anything else. A local file is looked at before it is
// opened (a device is never opened), opened without waiting (a pipe put in
// its place meanwhile is refused, not waited for) and read up to the size
// it had when opened.
std::optional<QByteArray> readResourceFile(const QString& path)
{
    if (path.startsWith(QLatin1Char(':'))) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTextResourceBytes)
            return std::nullopt;
        return file.readAll();
    }
    if (path.isEmpty() || !fileReadProblem(path).isEmpty())
        return std::nullopt;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    struct statfs fs {};
    if (::fstat(fd, &st) != 0 || !kindProblem(st).isEmpty() || ::fstatfs(fd, &fs) != 0 || isSystemTable(fs.f_type)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    bytes.truncate(done);
    return bytes;
}

struct RuleAnswers {
    QMutex mutex;
    QHash<QUrl, QVariant> byName;
    std::atomic<qint64> answered{0};
};

RuleAnswers& ruleAnswers()
{
    static RuleAnswers answers;
    return answers;
}

// Answers kept by the rule: names of missing files, built-in resources and
// addresses of other kinds are few; a text full of new names starts over.
constexpr qsizetype kMaxKeptAnswers = 4096;

} // namespace

QString textResourcePath(const QUrl& address)
{
    if (address.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0)
        return QString();
    // The toolkit makes an address without a scheme a file address, so a
    // relative name is a file of the current folder.
    QUrl url = address;
    if (url.isRelative())
        url.setScheme(QStringLiteral("file"));
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QString fileReadProblem(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')))
        return QString();
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return QString();
    const QString kind = kindProblem(st);
    if (!kind.isEmpty())
        return kind;
    struct statfs fs {};
    if (::statfs(name.constData(), &fs) == 0 && isSystemTable(fs.f_type))
        return tr("a file of the system's process or device tables");
    return QString();
}

QImage missingResourceImage()
{
    static const QImage image = [] {
        QImage icon(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        if (icon.isNull()) {
            icon = QImage(16, 16, QImage::Format_ARGB32);
            icon.fill(Qt::transparent);
        }
        return icon;
    }();
    return image;
}

QVariant textResource(const QUrl& address, int type)
{
    const bool builtIn = address.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0;
    const QString path = builtIn ? QLatin1Char(':') + address.path() : textResourcePath(address);
    const std::optional<QByteArray> bytes = readResourceFile(path);
    if (!bytes)
        return missingResourceImage();
    if (type != QTextDocument::StyleSheetResource && type != QTextDocument::HtmlResource) {
        QImage image;
        if (image.loadFromData(*bytes))
            return image;
        // A picture that cannot be read shows as missing: the toolkit would
        // otherwise try the name once more by itself.
        if (type == QTextDocument::ImageResource || !path.startsWith(QLatin1Char(':')))
            return missingResourceImage();
    }
    return *bytes;
}

void installTextResourceRule()
{
    QTextDocument::setDefaultResourceProvider([](const QUrl& name) -> QVariant {
        RuleAnswers& answers = ruleAnswers();
        {
            QMutexLocker lock(&answers.mutex);
            const auto found = answers.byName.constFind(name);
            if (found != answers.byName.cend())
                return *found;
        }
        const QVariant answer = textResource(name, -1);
        answers.answered.fetch_add(1, std::memory_order_relaxed);
        QMutexLocker lock(&answers.mutex);
        if (answers.byName.size() >= kMaxKeptAnswers)
            answers.byName.clear();
        answers.byName.insert(name, answer);
        return answer;
    });
}

qint64 textResourceRuleAnswers() { return ruleAnswers().answered.load(std::memory_order_relaxed); }

} // namespace kro
