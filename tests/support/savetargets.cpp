/*
 * Builds what may stand at a save's path (files, links, chains of relative links, null-device
 * nodes, FIFOs) and reports afterwards what stands there and what reached it. FifoReader drains a
 * FIFO on its own thread under a mutex until finish() joins it. FifoWatch opens an unread FIFO for
 * reading only once its patience runs out, which lets a writer blocked in open() go on. TargetAt
 * owns a FifoReader for ReadFifo and hands its bytes out through received().
 */
#include "support/savetargets.h"

#include "support/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kro::test {

namespace {

QString kindWord(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return QStringLiteral("regular file");
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("device");
    if (S_ISBLK(st.st_mode))
        return QStringLiteral("disk device");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("FIFO");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("socket");
    return QStringLiteral("other");
}

} // namespace

bool makeNullDevice(const QString& path, QString* why)
{
    // The null device's major and minor numbers; making a character device needs root, so
    // elsewhere mknod fails and why gives the system's reason.
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        return true;
    if (why)
        *why = QStringLiteral("no device node can be made here (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

QString whatStandsAt(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat looks at a link itself; only a link is followed by stat, so a dangling link reads
    // "link to nothing", not "nothing".
    if (::lstat(name.constData(), &st) != 0)
        return QStringLiteral("nothing");
    if (!S_ISLNK(st.st_mode))
        return kindWord(st);
    if (::stat(name.constData(), &st) != 0)
        return QStringLiteral("link to nothing");
    return QStringLiteral("link to ") + kindWord(st);
}

FifoReader::FifoReader(const QString& path)
{
    // Open without waiting for a writer; the thread reads what comes.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        ADD_FAILURE() << "cannot open the FIFO " << path.toStdString();
        return;
    }
    m_thread = std::thread([this] {
        char buffer[65536];
        for (;;) {
            // Non-blocking reads: n > 0 is data, n == 0 means no writer holds the FIFO open, n < 0
            // with EAGAIN means a writer is there but has sent nothing yet.
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                const std::lock_guard<std::mutex> guard(m_lock);
                m_read.append(buffer, n);
                continue;
            }
            // No writer (yet, or any more): once the save is over, what
            // it wrote has been read.
            if (n == 0 && m_ending)
                return;
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
            if (n == 0) {
                // (A FIFO without a writer polls ready at once.)
                ::usleep(2000);
                continue;
            }
            pollfd p{m_fd, POLLIN, 0};
            ::poll(&p, 1, 5);
        }
    });
}

FifoReader::~FifoReader() { finish(); }

QByteArray FifoReader::finish()
{
    // Set before the join so the thread returns at its next end-of-file; a writer still attached
    // is read until it closes.
    m_ending = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // The thread is joined by now; m_read is kept, so a second call returns the same bytes again.
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_read;
}

FifoWatch::FifoWatch(const QString& path) : m_path(path)
{
    m_thread = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_lock);
        // True when stop() set m_stopping within the patience; on timeout the FIFO is opened for
        // reading, which releases a writer waiting in open().
        if (m_stopped.wait_for(lock, std::chrono::seconds(kPatienceSeconds), [this] { return m_stopping; }))
            return;
        m_rescued = true;
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    });
}

FifoWatch::~FifoWatch()
{
    stop();
    if (m_fd >= 0)
        ::close(m_fd);
}

void FifoWatch::stop()
{
    {
        // Set under the lock so the waiting thread cannot miss it between its check and its wait;
        // the joinable test lets rescued() and then the destructor both call stop().
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_stopped.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool FifoWatch::rescued()
{
    stop();
    return m_rescued;
}

TargetAt::TargetAt(Target kind, const QString& path, const QByteArray& old) : m_kind(kind), m_path(path)
{
    const QFileInfo info(path);
    // What a link names lies beside path: /t/out.csv gives /t/.behind-out.csv.
    const QString beside = info.dir().filePath(QStringLiteral(".behind-") + info.fileName());
    switch (kind) {
    case Target::Regular:
        writeFile(path, old);
        break;
    case Target::LinkToRegular:
    case Target::LinkToUnreadableSettings:
        m_linked = writeFile(beside, kind == Target::LinkToRegular ? old : QByteArray(kUnreadableSettings));
        if (!QFile::link(m_linked, path))
            ADD_FAILURE() << "cannot make the link " << path.toStdString();
        break;
    case Target::LinkToDevice:
        if (makeNullDevice(beside, &m_skip) && !QFile::link(beside, path))
            ADD_FAILURE() << "cannot make the link " << path.toStdString();
        break;
    case Target::Device:
        makeNullDevice(path, &m_skip);
        break;
    case Target::ReadFifo:
    case Target::UnreadFifo:
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            ADD_FAILURE() << "cannot make the FIFO " << path.toStdString();
        else if (kind == Target::ReadFifo)
            m_reader = std::make_unique<FifoReader>(path);
        break;
    case Target::Missing:
        break;
    case Target::ChainToMissing:
    case Target::ChainIntoMissingFolder: {
        // Relative links, as a user makes them.
        const QString folder = info.dir().filePath(QStringLiteral("links-") + info.fileName());
        QDir().mkpath(folder);
        const QString end = kind == Target::ChainToMissing ? QStringLiteral("end-") + info.fileName()
                                                           : QStringLiteral("../missing-%1/end-%1").arg(info.fileName());
        m_middle = QDir(folder).filePath(QStringLiteral("mid-") + info.fileName());
        m_linked = QDir::cleanPath(QDir(folder).filePath(end));
        // The outer link holds links-<name>/mid-<name>, resolved from path's folder; the middle
        // one holds end relative to the links folder, so for out.csv into a missing folder
        // m_linked cleans to <dir>/missing-out.csv/end-out.csv.
        if (::symlink(QFile::encodeName(QStringLiteral("links-%1/mid-%1").arg(info.fileName())).constData(),
                      QFile::encodeName(path).constData()) != 0 ||
            ::symlink(QFile::encodeName(end).constData(), QFile::encodeName(m_middle).constData()) != 0)
            ADD_FAILURE() << "cannot make the chain of links " << path.toStdString();
        break;
    }
    }
    // Taken once the target is made, so before() gives what the save met, such as "link to
    // device".
    m_before = whatStandsAt(path);
}

TargetAt::~TargetAt()
{
    m_reader.reset();
}

QByteArray TargetAt::received()
{
    switch (m_kind) {
    case Target::Regular:
    case Target::Missing:
        return readFile(m_path);
    case Target::LinkToRegular:
    case Target::ChainToMissing:
    case Target::ChainIntoMissingFolder:
    case Target::LinkToUnreadableSettings:
        return readFile(m_linked);
    case Target::ReadFifo:
        // finish() runs once; later calls return the kept bytes, so received() may be asked again.
        if (!m_finished && m_reader) {
            m_fromReader = m_reader->finish();
            m_finished = true;
        }
        return m_fromReader;
    // Devices, links to them and an unread FIFO give no bytes.
    default:
        return QByteArray();
    }
}

} // namespace kro::test
