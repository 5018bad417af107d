// Remote folders listed and files fetched over FTP, against a real
// pyftpdlib server on loopback and against peers that refuse or go silent.
#include "base/ftpfolder.h"
#include "support/files.h"
#include "support/ftppeers.h"
#include "support/webpeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>


namespace {

using kro::test::FtpServer;
using kro::test::ListingFtpServer;
using kro::test::TweakedFtpServer;
using kro::test::readFile;
using kro::test::writeFile;

// One listing run to its end, with the batches it delivered.
struct Listed {
    std::vector<QList<DirEntry>> batches;
    FtpFolderListing::Failure failure = FtpFolderListing::NoFailure;
    QString error;
    bool usedMlsd = false;
    int skipped = 0;
    bool truncated = false;

    QList<DirEntry> all() const
    {
        QList<DirEntry> out;
        for (const auto& b : batches)
            out += b;
        return out;
    }
    const DirEntry* find(const QString& name) const
    {
        for (const auto& b : batches)
            for (const DirEntry& e : b)
                if (e.name == name)
                    return &e;
        return nullptr;
    }
};

Listed list(const QString& url, int timeoutMs = 10000, int mostEntries = FtpFolderListing::kMaxListedEntries)
{
    Listed out;
    QObject context;
    FtpFolderListing listing(QUrl(url), timeoutMs);
    listing.setMaxEntries(mostEntries);
    QObject::connect(&listing, &FtpFolderListing::entriesArrived, &context,
                     [&](const QList<DirEntry>& entries) { out.batches.push_back(entries); });
    listing.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return listing.isFinished(); }, 60000));
    listing.cancel();
    listing.wait();
    QCoreApplication::processEvents();  // the batches still queued
    out.failure = listing.failure();
    out.error = listing.errorText();
    out.usedMlsd = listing.usedMlsd();
    out.skipped = listing.skipped();
    out.truncated = listing.truncated();
    return out;
}

class FtpFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString base(const FtpServer& s, const QString& login = QString()) const { return s.address(QString(), login); }
    QTemporaryDir m_dir;
};

TEST_F(FtpFolderTest, AFolderListsItsEntriesWithKindSizeAndAwkwardNames)
{
    const QString blank = QStringLiteral("data file 1.dat");
    const QString letters = QString::fromUtf8("M\xC3\xBCller \xC3\x9F \xE6\x97\xA5.txt");
    writeFile(m_dir.filePath(blank), "12345");
    writeFile(m_dir.filePath(letters), "abc");
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Sub dir/deeper")));
    writeFile(m_dir.filePath(QStringLiteral("Sub dir/inner.txt")), "inner");
    FtpServer server(m_dir.path());
    KRO_START_FTP_SERVER(server);

    const Listed root = list(base(server));
    ASSERT_EQ(root.failure, FtpFolderListing::NoFailure) << qPrintable(root.error);
    ASSERT_EQ(root.all().size(), 3);
    ASSERT_NE(root.find(blank), nullptr);
    EXPECT_TRUE(root.find(blank)->isFile);
    EXPECT_EQ(root.find(blank)->size, 5);
    EXPECT_TRUE(root.find(blank)->timeValid);
    ASSERT_NE(root.find(letters), nullptr);
    EXPECT_EQ(root.find(letters)->size, 3);
    ASSERT_NE(root.find("Sub dir"), nullptr);
    EXPECT_TRUE(root.find("Sub dir")->isDir);

    // A folder whose name has a blank, reached by its escaped address.
    const Listed sub = list(base(server) + QStringLiteral("Sub%20dir"));
    ASSERT_EQ(sub.failure, FtpFolderListing::NoFailure) << qPrintable(sub.error);
    std::set<QString> names;
    for (const DirEntry& e : sub.all())
        names.insert(e.name);
    EXPECT_EQ(names, (std::set<QString>{"deeper", "inner.txt"}));
}

TEST_F(FtpFolderTest, TenThousandEntriesArriveInBatchesAsTheyAreRead)
{
    for (int i = 0; i < 10000; ++i) {
        QFile f(m_dir.filePath(QStringLiteral("entry%1.dat").arg(i, 5, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FtpServer server(m_dir.path());
    KRO_START_FTP_SERVER(server);
    const Listed listed = list(base(server), 30000);
    ASSERT_EQ(listed.failure, FtpFolderListing::NoFailure) << qPrintable(listed.error);
    std::set<QString> names;
    for (const DirEntry& e : listed.all())
        names.insert(e.name);
    EXPECT_EQ(names.size(), 10000u);
    // Each delivery holds what one read gave: the first entries were there
    // long before the last.
    ASSERT_GT(listed.batches.size(), 10u);
    EXPECT_LT(listed.batches.front().size(), 1000);
}

TEST_F(FtpFolderTest, AUserLogsInAndAWrongPasswordIsRefused)
{
    writeFile(m_dir.filePath(QStringLiteral("private.dat")), "1 2\n");
    FtpServer server(m_dir.path(), QStringLiteral("kro"), QStringLiteral("s3cret"));
    KRO_START_FTP_SERVER(server);
    const Listed ok = list(base(server, QStringLiteral("kro:s3cret@")));
    ASSERT_EQ(ok.failure, FtpFolderListing::NoFailure) << qPrintable(ok.error);
    EXPECT_NE(ok.find("private.dat"), nullptr);

    for (const QString& login : {QStringLiteral("kro:wrong@"), QString()}) {
        SCOPED_TRACE(login.toStdString());
        const Listed refused = list(base(server, login));
        EXPECT_EQ(refused.failure, FtpFolderListing::LoginRefused) << qPrintable(refused.error);
        EXPECT_TRUE(refused.all().isEmpty());
        // The password never shows in the message.
        EXPECT_FALSE(refused.error.contains("wrong"));
    }
}

TEST_F(FtpFolderTest, MissingFoldersRefusedAndSilentServersEndWithTheirReason)
{
    writeFile(m_dir.filePath(QStringLiteral("plain.txt")), "x");
    FtpServer server(m_dir.path());
    KRO_START_FTP_SERVER(server);
    for (const QString& path : {QStringLiteral("missing"), QStringLiteral("plain.txt")}) {
        const Listed l = list(base(server) + path);
        EXPECT_EQ(l.failure, FtpFolderListing::NotFound) << qPrintable(l.error);
        EXPECT_TRUE(l.error.contains(path)) << qPrintable(l.error);
    }

    // Nobody listens on a port just freed.
    quint16 closed = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closed = probe.serverPort();
    }
    EXPECT_EQ(list(QStringLiteral("ftp://127.0.0.1:%1/").arg(closed)).failure, FtpFolderListing::Refused);
    // A name that is no host name is not found without a query leaving
    // the machine; the name service's own answer is mapped alike (below).
    const Listed unknown = list(QStringLiteral("ftp://no-such-host.0/"));
    EXPECT_EQ(unknown.failure, FtpFolderListing::UnknownHost);
    EXPECT_EQ(unknown.error, QStringLiteral("Host no-such-host.0 not found."));

    // A server that takes the connection and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const Listed quiet = list(QStringLiteral("ftp://127.0.0.1:%1/").arg(silent.serverPort()), 1000);
    EXPECT_EQ(quiet.failure, FtpFolderListing::TimedOut) << qPrintable(quiet.error);
}

TEST(FtpFailures, TheLibrarysResultsMapToTheReasonsShown)
{
    struct Case {
        int code;
        FtpTransfer::Failure failure;
    };
    const Case cases[] = {
        {CURLE_OK, FtpTransfer::NoFailure},
        {CURLE_COULDNT_RESOLVE_HOST, FtpTransfer::UnknownHost},
        {CURLE_COULDNT_CONNECT, FtpTransfer::Refused},
        {CURLE_LOGIN_DENIED, FtpTransfer::LoginRefused},
        {CURLE_REMOTE_ACCESS_DENIED, FtpTransfer::NotFound},
        {CURLE_REMOTE_FILE_NOT_FOUND, FtpTransfer::NotFound},
        {CURLE_FTP_COULDNT_RETR_FILE, FtpTransfer::NotFound},
        {CURLE_FILESIZE_EXCEEDED, FtpTransfer::TooLarge},
        {CURLE_OPERATION_TIMEDOUT, FtpTransfer::TimedOut},
        {CURLE_FTP_ACCEPT_TIMEOUT, FtpTransfer::TimedOut},
        {CURLE_COULDNT_RESOLVE_PROXY, FtpTransfer::OtherFailure},
        {CURLE_WEIRD_SERVER_REPLY, FtpTransfer::OtherFailure},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FtpTransfer::failureOf(c.code), c.failure) << c.code;
}

TEST(FtpFailures, NamesThatNoNameServiceKnowsAreNotLookedUp)
{
    struct Case {
        const char* host;
        bool lookedUp;
    };
    const Case cases[] = {
        {"127.0.0.1", true},       {"::1", true},          {"localhost", true},       {"ftp.example.org", true},
        {"0.0.0.0", true},         {"3com.example", true}, {"no-such-host.0", false}, {"300.1.1.1", false},
        {"1.2.3.4.5", false},      {"1.2.3", false},       {"host.123", false},       {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kro::isLookupableHost(QString::fromLatin1(c.host)), c.lookedUp) << c.host;
}

TEST_F(FtpFolderTest, AServerWithoutMlsdIsListedWithList)
{
    const QString blank = QStringLiteral("data file 1.dat");
    writeFile(m_dir.filePath(blank), "12345");
    writeFile(m_dir.filePath(QStringLiteral("closed.txt")), "abc");
    ASSERT_TRUE(QFile::setPermissions(m_dir.filePath(QStringLiteral("closed.txt")), QFileDevice::WriteOwner));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Sub dir")));
    TweakedFtpServer server(m_dir.path(), {.mlsd = false});
    KRO_START_FTP_SERVER(server);

    const Listed listing = list(server.address());
    ASSERT_EQ(listing.failure, FtpFolderListing::NoFailure) << qPrintable(listing.error);
    const QList<DirEntry> entries = listing.all();
    EXPECT_FALSE(listing.usedMlsd);
    std::map<QString, DirEntry> byName;
    for (const DirEntry& e : entries)
        byName[e.name] = e;
    ASSERT_EQ(byName.size(), 3u);
    const DirEntry& file = byName[blank];
    EXPECT_TRUE(file.isFile);
    EXPECT_EQ(file.size, 5);
    EXPECT_TRUE(file.readable);
    // The server writes the time to the minute.
    const qint64 written = QFileInfo(m_dir.filePath(blank)).lastModified().toSecsSinceEpoch();
    EXPECT_EQ(file.lastModified, written - written % 60);
    EXPECT_TRUE(byName["Sub dir"].isDir);
    EXPECT_FALSE(byName["closed.txt"].readable);
    QFile::setPermissions(m_dir.filePath(QStringLiteral("closed.txt")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Waits for one listing of an operator to end.
bool listed(FtpFolderOperator& op)
{
    FsOperation* listing = op.listChildren();
    bool ended = false;
    const QMetaObject::Connection c = QObject::connect(&op, &FolderOperator::finished, [&](FsOperation* o) {
        if (o == listing) {
            ended = true;
            EXPECT_EQ(o->state(), FsOperation::Done) << qPrintable(o->protocolDetail());
        }
    });
    const bool ok = QTest::qWaitFor([&] { return ended; }, 30000);
    QObject::disconnect(c);
    return ok;
}

TEST_F(FtpFolderTest, AnEntryIsFetchedByTheBytesItWasListedBy)
{
    // Two names one blank apart, and a name that is not UTF-8, shown as
    // Latin-1 ("\xff\xfe" read as Latin-1 is "ÿþ").
    const QByteArray latin = "\xff\xfe latin.dat";
    const QByteArray folder = QFile::encodeName(m_dir.path()) + '/';
    std::vector<std::unique_ptr<kro::test::RawNamedFile>> files;
    for (const auto& [name, content] : {std::pair<QByteArray, QByteArray>{" lead blank.dat", "with the blank"},
                                        {"lead blank.dat", "without"},
                                        {latin, "not UTF-8"}}) {
        files.push_back(std::make_unique<kro::test::RawNamedFile>(folder + name, content));
        ASSERT_TRUE(files.back()->ok()) << name.constData();
    }
    TweakedFtpServer server(m_dir.path(), {.rawNames = true});
    KRO_START_FTP_SERVER(server);

    FtpFolderOperator op;
    op.setDirectory(server.address());
    ASSERT_TRUE(listed(op));
    const QString shownLatin = QString::fromLatin1(latin);
    ASSERT_TRUE(op.entryExists(shownLatin));
    EXPECT_EQ(op.entryInfo(shownLatin).rawName, latin);
    ASSERT_TRUE(op.entryExists(QStringLiteral(" lead blank.dat")));

    struct Case {
        QString name;
        QByteArray content;
    };
    for (const Case& c : {Case{QStringLiteral(" lead blank.dat"), "with the blank"},
                          Case{QStringLiteral("lead blank.dat"), "without"}, Case{shownLatin, "not UTF-8"}}) {
        SCOPED_TRACE(c.name.toStdString());
        // The address the browser hands on, read back as a drop reads it.
        const QUrl address(op.entryPath(c.name));
        EXPECT_EQ(kro::ftpFileName(address), c.name);
        const QString to = m_dir.filePath(QStringLiteral("copy"));
        QFile::remove(to);
        FtpFileFetch fetch(address, to, 10000);
        fetch.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fetch.isFinished(); }, 30000));
        ASSERT_TRUE(fetch.ok()) << qPrintable(fetch.errorText());
        EXPECT_EQ(readFile(to), c.content);
    }
}

TEST_F(FtpFolderTest, NamesTooLongForThisComputerAreLeftOutAndCounted)
{
    // 255 bytes fit a local name; the count is of bytes, not letters.
    const QByteArray fits = QByteArray("\xc3\xa9").repeated(127) + "x";
    const QByteArray tooLong = QByteArray("\xc3\xa9").repeated(128);
    ListingFtpServer server([&](const ListingFtpServer::Write& write) {
        write("type=file;size=1; first.dat\r\n");
        write("type=file;size=2; " + fits + "\r\n");
        write("type=file;size=3; " + tooLong + "\r\n");
        write("type=file;size=4; ");
        const QByteArray block(64 * 1024, 'n');
        for (int i = 0; i < 160; ++i)  // a 10 MB name
            write(block);
        write("\r\ntype=dir; last\r\n");
    });
    ASSERT_TRUE(server.ready());
    const Listed listing = list(server.address());
    ASSERT_EQ(listing.failure, FtpFolderListing::NoFailure) << qPrintable(listing.error);
    const QList<DirEntry> entries = listing.all();
    QStringList names;
    for (const DirEntry& e : entries)
        names << e.name;
    EXPECT_EQ(names, QStringList({"first.dat", QString::fromUtf8(fits), "last"}));
    EXPECT_EQ(listing.skipped, 2);
}

TEST_F(FtpFolderTest, AListingLineThatNeverEndsEndsTheListingWithItsReason)
{
    ListingFtpServer server([](const ListingFtpServer::Write& write) {
        write("type=file;size=1; first.dat\r\ntype=file;size=1; ");
        const QByteArray block(64 * 1024, 'x');
        while (write(block)) {
        }
    });
    ASSERT_TRUE(server.ready());
    const Listed l = list(server.address());
    EXPECT_EQ(l.failure, FtpFolderListing::OtherFailure);
    EXPECT_TRUE(l.error.contains(QStringLiteral("without a line break"))) << qPrintable(l.error);
    EXPECT_NE(l.find(QStringLiteral("first.dat")), nullptr);
    // It ended at the limit, not when the server gave up.
    EXPECT_LT(server.sent(), 4 * ListingLines::kEndlessLineBytes);
    // Entries had arrived: the failure is not one of a server without MLSD,
    // and asking again with LIST would show them twice and read the endless
    // line once more.
    EXPECT_EQ(server.commands().join(QLatin1Char(' ')).toStdString(), "MLSD");
}

TEST_F(FtpFolderTest, TheLastLineOfAListingIsAnEntryWithOrWithoutItsLineBreak)
{
    struct Case {
        const char* what;
        QByteArray end;
    };
    for (const Case& c : {Case{"CR LF", "\r\n"}, Case{"LF", "\n"}, Case{"no line break", ""}}) {
        SCOPED_TRACE(c.what);
        ListingFtpServer server([&](const ListingFtpServer::Write& write) {
            write("type=file;size=1; first.dat\r\ntype=file;size=2; last.dat" + c.end);
        });
        ASSERT_TRUE(server.ready());
        const Listed l = list(server.address());
        ASSERT_EQ(l.failure, FtpFolderListing::NoFailure) << qPrintable(l.error);
        QStringList names;
        for (const DirEntry& e : l.all())
            names << e.name;
        EXPECT_EQ(names.join(QLatin1Char(' ')).toStdString(), "first.dat last.dat");
        ASSERT_NE(l.find(QStringLiteral("last.dat")), nullptr);
        EXPECT_EQ(l.find(QStringLiteral("last.dat"))->size, 2);
    }
}

// A listing of `lines` entries "f0", "f1", ... and then the folder itself
// (-1: entries without end, as long as the client reads).
ListingFtpServer::Listing numberedEntries(long long lines)
{
    return [lines](const ListingFtpServer::Write& write) {
        QByteArray chunk;
        for (long long i = 0; lines < 0 || i < lines; ++i) {
            chunk += "type=file;size=1; f" + QByteArray::number(i) + "\r\n";
            if (chunk.size() > 8192) {
                if (!write(chunk))
                    return;
                chunk.clear();
            }
        }
        write(chunk + "type=cdir; .\r\n");
    };
}

TEST_F(FtpFolderTest, AListingStopsAtTheMostEntriesItShowsAndKeepsThoseBefore)
{
    constexpr int most = 5000;
    struct Case {
        const char* what;
        long long lines;
        bool truncated;
    };
    for (const Case& c : {Case{"just the most", most, false}, Case{"one more", most + 1, true},
                          Case{"without end", -1, true}}) {
        SCOPED_TRACE(c.what);
        ListingFtpServer server(numberedEntries(c.lines));
        ASSERT_TRUE(server.ready());
        const Listed l = list(server.address(), 10000, most);
        ASSERT_EQ(l.failure, FtpFolderListing::NoFailure) << qPrintable(l.error);
        EXPECT_EQ(l.truncated, c.truncated);
        const QList<DirEntry> entries = l.all();
        ASSERT_EQ(entries.size(), most);
        for (int i : {0, 1, most / 2, most - 1})
            EXPECT_EQ(entries[i].name, QStringLiteral("f%1").arg(i));
        // It ended at the limit, not when the server gave up.
        EXPECT_LT(server.sent(), 64 << 20);
    }
}

} // namespace

TEST_F(FtpFolderTest, AnOperatorThatStopsAListingSaysWhatWasLeftOut)
{
    ListingFtpServer server([](const ListingFtpServer::Write& write) {
        write("type=file;size=1; " + QByteArray(300, 'n') + "\r\n");
        numberedEntries(-1)(write);
    });
    ASSERT_TRUE(server.ready());
    FtpFolderOperator op;
    op.setDirectory(server.address());
    op.setEntryLimit(1000);
    int shown = 0;
    QObject::connect(&op, &FolderOperator::newChildren,
                     [&](const QList<DirEntry>& entries, FsOperation*) { shown += int(entries.size()); });
    FsOperation* listing = op.listChildren();
    bool ended = false;
    QString note;
    QObject::connect(&op, &FolderOperator::finished, [&](FsOperation* o) {
        if (o != listing)
            return;
        ended = true;
        EXPECT_EQ(o->state(), FsOperation::Done) << qPrintable(o->protocolDetail());
        note = o->note();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));
    EXPECT_EQ(shown, 1000);
    EXPECT_TRUE(op.entryExists(QStringLiteral("f999")));
    EXPECT_FALSE(op.entryExists(QStringLiteral("f1000")));
    EXPECT_EQ(note, QStringLiteral("1 entry was left out: its name is longer than the 255 bytes a file name may have "
                                   "on this computer.\nThe folder lists more than 1000 entries: the first 1000 are "
                                   "shown."));
}

TEST_F(FtpFolderTest, TheOperatorKnowsTheEntriesItsFilterLets)
{
    writeFile(m_dir.filePath(QStringLiteral("a.dat")), "12345");
    writeFile(m_dir.filePath(QStringLiteral("b.txt")), "1");
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("sub.txt")));
    FtpServer server(m_dir.path());
    KRO_START_FTP_SERVER(server);

    FtpFolderOperator op;
    op.setDirectory(server.address());
    op.setNameFilter(QStringLiteral("*.dat"));
    ASSERT_TRUE(listed(op));
    // Files that match and every folder; a file the filter hides is not
    // listed.
    ASSERT_TRUE(op.entryExists(QStringLiteral("a.dat")));
    EXPECT_TRUE(op.entryInfo(QStringLiteral("a.dat")).isFile);
    EXPECT_EQ(op.entryInfo(QStringLiteral("a.dat")).size, 5);
    EXPECT_TRUE(op.entryInfo(QStringLiteral("sub.txt")).isDir);
    EXPECT_FALSE(op.entryExists(QStringLiteral("b.txt")));
    // Another folder's listing is not this one's.
    op.setDirectory(server.address(QStringLiteral("sub.txt/")));
    EXPECT_FALSE(op.entryExists(QStringLiteral("a.dat")));
}
