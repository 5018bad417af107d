/*
 * Picks the small file-type picture for directory entries. Pictures come from a FileIconSource,
 * which by default is the desktop theme, with built-in pictures filling in whatever the source
 * cannot give. The provider resolves links itself, then decides by extension and kind, and caches
 * the lookup by name for each extension. The process-wide provider is held through a QPointer,
 * which Qt clears when the provider object is destroyed.
 */
#include "base/diriconprovider.h"

#include "base/dirbrowserpictures.h"
#include "platform/embeddedimages.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPointer>
#include <QStyle>

namespace {

QPointer<DirIconProvider>& currentProvider()
{
    static QPointer<DirIconProvider> provider;
    return provider;
}

class ThemeIconSource final : public FileIconSource {
public:
    QPixmap folder(const QSize& size) override { return themed("folder", QAbstractFileIconProvider::Folder, size); }
    QPixmap file(const QSize& size) override { return themed("text-x-generic", QAbstractFileIconProvider::File, size); }
    QPixmap executable(const QSize& size) override
    {
        // No style fallback here: a null result makes the provider use its plain file picture
        // instead.
        const QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
        return icon.isNull() ? QPixmap() : icon.pixmap(size);
    }
    QPixmap forFileName(const QString& fileName, const QSize& size) override
    {
        // MatchExtension decides by the name alone, so the file is never read.
        const QMimeType type = m_mime.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
        QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        return icon.isNull() ? QPixmap() : icon.pixmap(size);
    }

private:
    // The theme's icon, else the style's standard picture.
    QPixmap themed(const char* name, QAbstractFileIconProvider::IconType kind, const QSize& size)
    {
        QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
        if (icon.isNull())
            icon = m_icons.icon(kind);
        return icon.isNull() ? QPixmap() : icon.pixmap(size);
    }

    QMimeDatabase m_mime;
    QFileIconProvider m_icons;
};

} // namespace

std::unique_ptr<FileIconSource> makeThemeIconSource() { return std::make_unique<ThemeIconSource>(); }

// The base ignores what the entry already tells and asks the file system again.
QPixmap DirIconProvider::pixmap(const DirEntry&, const QString& path) { return pixmap(QFileInfo(path)); }

DirIconProvider* dirIconProvider() { return currentProvider().data(); }

void setDirIconProvider(DirIconProvider* provider) { currentProvider() = provider; }

ShellIconProvider::ShellIconProvider(std::unique_ptr<FileIconSource> source, QObject* parent)
    : DirIconProvider(parent), m_source(std::move(source))
{
    // Every picture is requested at the style's small icon size.
    const int edge = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    m_size = QSize(edge, edge);
    DirBrowserPictures& pictures = dirBrowserPictures();
    m_folder = m_source->folder(m_size);
    if (m_folder.isNull())
        m_folder = pictures.closedFolder;
    m_file = m_source->file(m_size);
    if (m_file.isNull())
        m_file = pictures.file;
    // Falls back to m_file only after m_file has had its own fallback, so this line depends on the
    // order of the steps above.
    m_executable = m_source->executable(m_size);
    if (m_executable.isNull())
        m_executable = m_file;
}

QPixmap ShellIconProvider::scriptPicture() const
{
    if (!m_scriptMade) {
        // Set before the load, so a missing or unreadable image is not tried again and the result
        // stays null.
        m_scriptMade = true;
        const QImage script = scaledEmbeddedImage(QStringLiteral("kro.png"), m_size);
        if (!script.isNull())
            m_script = QPixmap::fromImage(script);
    }
    return m_script;
}

ShellIconProvider::~ShellIconProvider()
{
    // Clears the slot only when this provider is the current one, so a later provider set by
    // someone else is kept.
    if (currentProvider() == this)
        currentProvider() = nullptr;
}

QPixmap ShellIconProvider::pixmap(const QFileInfo& info)
{
    // A link shows its target's picture; a link to nothing and a chain that
    // does not end (a loop) show the plain file picture.
    QFileInfo fi = info;
    for (int depth = 0; fi.isSymLink(); ++depth) {
        const QString target = fi.symLinkTarget();
        // Each hop adds one to depth. A chain a→b→a reaches maxLinkDepth after 16 hops and gets
        // the plain file picture.
        if (depth == maxLinkDepth || target.isEmpty())
            return m_file;
        fi = QFileInfo(target);
        if (!fi.exists() && !fi.isSymLink())
            return m_file;
    }
    return byKind(fi.absoluteFilePath(), fi.fileName(), fi.isDir(), fi.isFile() && fi.isExecutable());
}

QPixmap ShellIconProvider::pixmap(const DirEntry& entry, const QString& path)
{
    // A link needs its target's kind, which only the file system can tell.
    if (entry.isSymLink)
        return pixmap(QFileInfo(path));
    return byKind(path, entry.name, entry.isDir, entry.isFile && entry.executable);
}

QPixmap ShellIconProvider::byKind(const QString& path, const QString& name, bool isDir, bool isExecutableFile)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "archive.tar.gz" gives "GZ". A name without a dot, or one that ends in a dot, gives an empty
    // key, and all such names share one cache entry.
    const QString key = dot < 0 ? QString() : name.mid(dot + 1).toUpper();
    // Checked before the directory test, so a folder with this extension also gets the script
    // picture; if there is no script picture, it falls through to the kind tests.
    if (key == QLatin1String("KRS")) {
        const QPixmap script = scriptPicture();
        if (!script.isNull())
            return script;
    }
    if (isDir)
        return m_folder;
    // Executables have a picture of their own, looked up each time.
    if (isExecutableFile)
        return m_executable;
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd())
        return *cached;
    // Looked up by the first path seen with the key; that result, or the file picture when the
    // lookup is null, then serves every later name with the same extension.
    QPixmap picture = m_source->forFileName(path, m_size);
    if (picture.isNull())
        picture = m_file;
    m_cache.insert(key, picture);
    return picture;
}
