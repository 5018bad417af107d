#pragma once
// A small tmpfs mounted on a folder for the length of a test: a full disk
// (a size limit) or a read-only file system, which even root cannot write.
// Mounting needs the right to mount; where that is missing, ok() is false
// and the test skips.
//
//     kro::test::ScratchMount full(dir.filePath("small"), "size=1m");
//     if (!full.ok()) GTEST_SKIP() << full.error().toStdString();
#include <QString>

#include <memory>

namespace kro::test {

class ScratchMount {
public:
    // Creates the folder and mounts a tmpfs with the options there.
    ScratchMount(const QString& folder, const QString& options);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool ok() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_folder; }
    // Mounts it again read-only (what was written stays).
    bool makeReadOnly();
    // Fills the file system with a file of its own (".filler") until
    // exactly bytesFree (a multiple of 4096) are left; false when it could
    // not.
    bool fillLeaving(qint64 bytesFree);

private:
    QString m_folder;
    QString m_error;
    bool m_mounted = false;
};

// A disk that takes more than it has room for, as a thin-provisioned or a
// network disk does: an ext4 file system on a loop device whose backing
// file lies on a small tmpfs. Once exhaust() has filled the backing store,
// writes still go into the page cache, and only the flush to the disk
// (fsync) fails, with ENOSPC (EIO on older kernels). Needs the right to
// mount, loop devices and mkfs.ext4 (run as a child process, which
// ThreadSanitizer does not allow); ok() false (with error()) where any is
// missing.
class ThinDisk {
public:
    explicit ThinDisk(const QString& folder);
    ~ThinDisk();
    ThinDisk(const ThinDisk&) = delete;
    ThinDisk& operator=(const ThinDisk&) = delete;

    bool ok() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_folder; }
    // Puts what was written so far on the backing store and leaves it no
    // room for more.
    bool exhaust();

private:
    QString m_folder;
    QString m_error;
    std::unique_ptr<ScratchMount> m_backing;
    bool m_mounted = false;
};

// A file mounted over another for the length of a test: the target shows
// the source's content and cannot be renamed over or removed (EBUSY), as a
// file a container or an administrator mounted there. Needs the right to
// mount; ok() false (with error()) where it is missing.
class BindMount {
public:
    BindMount(const QString& source, const QString& target);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool ok() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QString m_target;
    QString m_error;
    bool m_mounted = false;
};

// A file this process cannot change, whoever runs it: its write permission
// is taken away; where that does not bind (root may write any file), it is
// made immutable (FS_IOC_SETFLAGS, which binds root too); where that is
// refused, it is mounted read-only over itself. reason() is the system's
// word for a write refused that way ("Permission denied", "Operation not
// permitted", "Read-only file system"). ok() false, with error() saying
// why each way failed, when none worked. All is undone at the end.
class LockedFile {
public:
    explicit LockedFile(const QString& path);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    bool ok() const { return !m_reason.isEmpty(); }
    QString reason() const { return m_reason; }
    QString error() const { return m_error; }

private:
    QString m_path;
    QString m_reason;
    QString m_error;
    bool m_immutable = false;
    bool m_mounted = false;
};

} // namespace kro::test
