#pragma once
// What may stand at a path a save writes to, made in a test's own folder:
// a regular file, a link to one, a device node (mknod: the kernel's null
// device under a name of the test's own; never a link to the machine's
// /dev), a link to such a node, a FIFO read by a thread of the test or by
// nobody (mkfifo), or nothing. Afterwards it tells what stands there and
// what reached it.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace kro::test {

enum class Target {
    Regular,
    LinkToRegular,
    LinkToDevice,
    Device,
    ReadFifo,
    UnreadFifo,
    Missing,
    ChainToMissing,
    LinkToUnreadableSettings,
    ChainIntoMissingFolder
};

struct TargetKind {
    const char* name;
    Target target;
};
inline constexpr TargetKind kTargetKinds[] = {
    {"a regular file", Target::Regular},
    {"a link to a regular file", Target::LinkToRegular},
    {"a link to a device", Target::LinkToDevice},
    {"a device", Target::Device},
    {"a FIFO with a reader", Target::ReadFifo},
    {"a FIFO without a reader", Target::UnreadFifo},
    {"nothing", Target::Missing},
};
// Links that a save must follow to their end: a chain of two whose end is
// not made yet (path -> <folder>/mid-<name> -> <folder>/end-<name>), and a
// link to a settings file the toolkit cannot read (kUnreadableSettings),
// and a chain of two whose end would be in a folder that does not exist
// (path -> <folder>/mid-<name> -> <missing>/end-<name>): no save makes
// that folder.
inline constexpr TargetKind kLinkTargetKinds[] = {
    {"a chain of links to a file not made yet", Target::ChainToMissing},
    {"a link to a settings file that cannot be read", Target::LinkToUnreadableSettings},
    {"a chain of links into a folder that does not exist", Target::ChainIntoMissingFolder},
};
inline constexpr const char* kUnreadableSettings = "[General]\nno equals sign\n";

// Makes a character device node with the null device's numbers (what is
// written goes nowhere, a read ends at once); false, with *why, where the
// test may not (not root).
bool makeNullDevice(const QString& path, QString* why = nullptr);

// "regular file", "link to regular file", "device", "link to device",
// "FIFO", "folder", "nothing", ...: lstat, then stat of what a link names.
QString whatStandsAt(const QString& path);

// Reads a FIFO in a thread of its own from construction (a writer finds
// it read) until finish(), which waits for the writer's end and returns
// all it read.
class FifoReader {
public:
    explicit FifoReader(const QString& path);
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    QByteArray finish();

private:
    int m_fd = -1;
    std::atomic<bool> m_ending{false};
    std::mutex m_lock;
    QByteArray m_read;
    std::thread m_thread;
};

// Stands by while code under test is given a FIFO that no program reads:
// were the code to wait for a reader, one comes after kPatienceSeconds, so
// the test fails (rescued()) instead of hanging.
class FifoWatch {
public:
    static constexpr int kPatienceSeconds = 20;
    explicit FifoWatch(const QString& path);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;
    // Stops standing by; whether a reader had to come.
    bool rescued();

private:
    void stop();

    QString m_path;
    std::mutex m_lock;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    bool m_rescued = false;
    int m_fd = -1;
    std::thread m_thread;
};

// A target of one kind at path (the files a link names sit beside it).
class TargetAt {
public:
    // old: the bytes of a regular file there before.
    TargetAt(Target kind, const QString& path, const QByteArray& old = "old\n");
    ~TargetAt();
    TargetAt(const TargetAt&) = delete;
    TargetAt& operator=(const TargetAt&) = delete;

    // False (with skipReason()) where a device node cannot be made.
    bool ready() const { return m_skip.isEmpty(); }
    QString skipReason() const { return m_skip; }
    // What stands at the path now, as whatStandsAt says it.
    QString standing() const { return whatStandsAt(m_path); }
    // What stood there before the save.
    QString before() const { return m_before; }
    // The bytes that reached the target: a regular file's (or the file a
    // link names), what the FIFO's reader read; empty for a device.
    QByteArray received();
    // The regular file a link names, or is to name at the end of a chain
    // (empty for other kinds).
    QString linkedFile() const { return m_linked; }
    // The link in the middle of a chain (empty for other kinds).
    QString middleLink() const { return m_middle; }

private:
    Target m_kind;
    QString m_path;
    QString m_linked;
    QString m_middle;
    QString m_before;
    QString m_skip;
    std::unique_ptr<FifoReader> m_reader;
    bool m_finished = false;
    QByteArray m_fromReader;
};

} // namespace kro::test
