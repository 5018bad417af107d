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
    // One element per entriesArrived signal, kept in arrival order, so a test can check both the
    // whole listing and how it was split.
    std::vector<QList<DirEntry>> batches;
    FtpFolderListing::Failure failure = FtpFolderListing::NoFailure;
    QString error;
    bool usedMlsd = false;
    int skipped = 0;
    bool truncated = false;

    // Joins the batches in arrival order.
    QList<DirEntry> all() const
    {
        QList<DirEntry> out;
        for (const auto& b : batches)
            out += b;
        return out;
    }
    // Returns the first entry with the name, or nullptr. The pointer points into batches, so it
    // stays valid only while this Listed is alive and unchanged.
    const DirEntry* find(const QString& name) const
    {
        for (const auto& b : batches)
            for (const DirEntry& e : b)
                if (e.name == name)
                    return &e;
        return nullptr;
    }
};

// Runs one FtpFolderListing to its end and copies out what it reported. timeoutMs and mostEntries
// are handed to the listing itself, while the 60 s wait here only bounds how long the test polls.
Listed list(const QString& url, int timeoutMs = 10000, int mostEntries = FtpFolderListing::kMaxListedEntries)
{
    Listed out;
    // Using a local object as the receiver ends the connection, and with it the lambda's reference
    // to out, when this function returns.
    QObject context;
    FtpFolderListing listing(QUrl(url), timeoutMs);
    listing.setMaxEntries(mostEntries);
    QObject::connect(&listing, &FtpFolderListing::entriesArrived, &context,
                     [&](const QList<DirEntry>& entries) { out.batches.push_back(entries); });
    listing.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return listing.isFinished(); }, 60000));
    // cancel() and wait() come before any result is read. processEvents then delivers
    // entriesArrived signals still queued for the context object.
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
    // Each test gets its own fresh temporary folder; QTemporaryDir removes it when the fixture is
    // destroyed.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The server's address with an empty path. login is passed through as the tests write it, in
    // the form "user:password@".
    QString base(const FtpServer& s, const QString& login = QString()) const { return s.address(QString(), login); }
    QTemporaryDir m_dir;
};

TEST_F(FtpFolderTest, AFolderListsItsEntriesWithKindSizeAndAwkwardNames)
{
    // A name with blanks and a name of multi-byte UTF-8 letters check that names survive the
    // listing byte for byte, and that the sizes (5 and 3) belong to the right names.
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
    // Three entries: the two files and "Sub dir". "deeper" and "inner.txt" lie one level down and
    // must not appear in the root listing.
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
    // The escaped "%20" in the address has to reach the server as a blank for this listing to
    // succeed.
    ASSERT_EQ(sub.failure, FtpFolderListing::NoFailure) << qPrintable(sub.error);
    std::set<QString> names;
    for (const DirEntry& e : sub.all())
        names.insert(e.name);
    EXPECT_EQ(names, (std::set<QString>{"deeper", "inner.txt"}));
}

TEST_F(FtpFolderTest, TenThousandEntriesArriveInBatchesAsTheyAreRead)
{
    // Empty files named entry00000 to entry09999, zero-padded to five digits. Opening a file for
    // writing creates it.
    for (int i = 0; i < 10000; ++i) {
        QFile f(m_dir.filePath(QStringLiteral("entry%1.dat").arg(i, 5, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FtpServer server(m_dir.path());
    KRO_START_FTP_SERVER(server);
    // The larger listing gets a 30 s timeout instead of the default 10 s.
    const Listed listed = list(base(server), 30000);
    ASSERT_EQ(listed.failure, FtpFolderListing::NoFailure) << qPrintable(listed.error);
    std::set<QString> names;
    for (const DirEntry& e : listed.all())
        names.insert(e.name);
    EXPECT_EQ(names.size(), 10000u);
    // Each delivery holds what one read gave: the first entries were there
    // long before the last.
    ASSERT_GT(listed.batches.size(), 10u);
    // More than ten batches shows the listing was split. A first batch under 1000 entries shows
    // delivery began long before the 10000th entry was read.
    EXPECT_LT(listed.batches.front().size(), 1000);
}

TEST_F(FtpFolderTest, AUserLogsInAndAWrongPasswordIsRefused)
{
    writeFile(m_dir.filePath(QStringLiteral("private.dat")), "1 2\n");
    // This server accepts only this user and password.
    FtpServer server(m_dir.path(), QStringLiteral("kro"), QStringLiteral("s3cret"));
    KRO_START_FTP_SERVER(server);
    const Listed ok = list(base(server, QStringLiteral("kro:s3cret@")));
    ASSERT_EQ(ok.failure, FtpFolderListing::NoFailure) << qPrintable(ok.error);
    EXPECT_NE(ok.find("private.dat"), nullptr);

    // Both a wrong password and no login at all must end as LoginRefused, with nothing delivered.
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
    // A path that does not exist and a path naming a file both give NotFound, and the message
    // names the path asked for.
    for (const QString& path : {QStringLiteral("missing"), QStringLiteral("plain.txt")}) {
        const Listed l = list(base(server) + path);
        EXPECT_EQ(l.failure, FtpFolderListing::NotFound) << qPrintable(l.error);
        EXPECT_TRUE(l.error.contains(path)) << qPrintable(l.error);
    }

    // Nobody listens on a port just freed.
    quint16 closed = 0;
    {
        // Listening on port 0 lets the system pick a free port. Ending the block closes the probe
        // before the listing connects to that port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closed = probe.serverPort();
    }
    EXPECT_EQ(list(QStringLiteral("ftp://127.0.0.1:%1/").arg(closed)).failure, FtpFolderListing::Refused);
    // A name that is no host name is not found without a query leaving
    // the machine; the name service's own answer is mapped alike (below).
    const Listed unknown = list(QStringLiteral("ftp://no-such-host.0/"));
    // isLookupableHost rejects this name (see the table below), so UnknownHost is reported without
    // asking a name service.
    EXPECT_EQ(unknown.failure, FtpFolderListing::UnknownHost);
    EXPECT_EQ(unknown.error, QStringLiteral("Host no-such-host.0 not found."));

    // A server that takes the connection and never says a word.
    QTcpServer silent;
    // The server accepts the connection but never sends a greeting. The 1000 ms timeout makes the
    // listing give up quickly with TimedOut.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const Listed quiet = list(QStringLiteral("ftp://127.0.0.1:%1/").arg(silent.serverPort()), 1000);
    EXPECT_EQ(quiet.failure, FtpFolderListing::TimedOut) << qPrintable(quiet.error);
}

// failureOf folds the curl result codes into a few reasons: three access or missing-file codes
// become NotFound, both timeout codes become TimedOut, and the two other codes shown fall to
// OtherFailure.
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
    // Owner write-only, so the server's LIST shows the file without read permission. The last
    // statement of the test restores read permission.
    ASSERT_TRUE(QFile::setPermissions(m_dir.filePath(QStringLiteral("closed.txt")), QFileDevice::WriteOwner));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Sub dir")));
    // The options struct is filled with a designated initializer, and mlsd = false makes this
    // server refuse MLSD.
    TweakedFtpServer server(m_dir.path(), {.mlsd = false});
    KRO_START_FTP_SERVER(server);

    const Listed listing = list(server.address());
    ASSERT_EQ(listing.failure, FtpFolderListing::NoFailure) << qPrintable(listing.error);
    const QList<DirEntry> entries = listing.all();
    // usedMlsd being false proves the listing fell back to LIST.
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
    // The expected time is truncated to the minute, e.g. a file written at 1000 s is listed as
    // 1000 - 40 = 960.
    EXPECT_EQ(file.lastModified, written - written % 60);
    EXPECT_TRUE(byName["Sub dir"].isDir);
    // Readability comes from the permission bits in the LIST line.
    EXPECT_FALSE(byName["closed.txt"].readable);
    QFile::setPermissions(m_dir.filePath(QStringLiteral("closed.txt")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Waits for one listing of an operator to end.
bool listed(FtpFolderOperator& op)
{
    // Starts a listing of the operator's folder and waits up to 30 s for finished to name that
    // operation, ignoring any other. It checks the operation ended Done and returns false on
    // timeout. The connection is removed afterwards because its lambda refers to locals of this
    // function.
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
    // encodeName gives the folder path as local file-system bytes, so the raw names below can be
    // appended to it.
    const QByteArray folder = QFile::encodeName(m_dir.path()) + '/';
    // Each file holder is kept in the vector so it lives until the end of the test.
    std::vector<std::unique_ptr<kro::test::RawNamedFile>> files;
    // Two names that differ only by a leading blank, and a name whose bytes are not UTF-8.
    for (const auto& [name, content] : {std::pair<QByteArray, QByteArray>{" lead blank.dat", "with the blank"},
                                        {"lead blank.dat", "without"},
                                        {latin, "not UTF-8"}}) {
        files.push_back(std::make_unique<kro::test::RawNamedFile>(folder + name, content));
        ASSERT_TRUE(files.back()->ok()) << name.constData();
    }
    // The rawNames option is set on this server.
    TweakedFtpServer server(m_dir.path(), {.rawNames = true});
    KRO_START_FTP_SERVER(server);

    FtpFolderOperator op;
    op.setDirectory(server.address());
    ASSERT_TRUE(listed(op));
    const QString shownLatin = QString::fromLatin1(latin);
    // The non-UTF-8 name is found under its Latin-1 reading, while rawName keeps the original
    // bytes the server listed.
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
        // ftpFileName must read back exactly the shown name from the address, so the leading blank
        // and the Latin-1 reading survive the round trip.
        EXPECT_EQ(kro::ftpFileName(address), c.name);
        const QString to = m_dir.filePath(QStringLiteral("copy"));
        // The previous copy is removed so each case starts with no file at the destination.
        QFile::remove(to);
        FtpFileFetch fetch(address, to, 10000);
        fetch.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fetch.isFinished(); }, 30000));
        ASSERT_TRUE(fetch.ok()) << qPrintable(fetch.errorText());
        // The contents differ per file, so fetching the blank-differing name under the other
        // spelling would show up as the wrong content.
        EXPECT_EQ(readFile(to), c.content);
    }
}

TEST_F(FtpFolderTest, NamesTooLongForThisComputerAreLeftOutAndCounted)
{
    // 255 bytes fit a local name; the count is of bytes, not letters.
    const QByteArray fits = QByteArray("\xc3\xa9").repeated(127) + "x";
    const QByteArray tooLong = QByteArray("\xc3\xa9").repeated(128);
    // The lambda writes the MLSD data as raw bytes, line by line.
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
    // The 256-byte name and the 10 MiB name are both dropped, yet the listing carries on to
    // "last", and skipped counts the two dropped names.
    EXPECT_EQ(names, QStringList({"first.dat", QString::fromUtf8(fits), "last"}));
    EXPECT_EQ(listing.skipped, 2);
}

TEST_F(FtpFolderTest, AListingLineThatNeverEndsEndsTheListingWithItsReason)
{
    ListingFtpServer server([](const ListingFtpServer::Write& write) {
        write("type=file;size=1; first.dat\r\ntype=file;size=1; ");
        const QByteArray block(64 * 1024, 'x');
        // write returns false once the client stops reading, so this loop ends only when the
        // listing gives up.
        while (write(block)) {
        }
    });
    ASSERT_TRUE(server.ready());
    const Listed l = list(server.address());
    // first.dat is still delivered even though the listing ends as OtherFailure.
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
    // The last entry ends with CR LF, with LF alone, or with no line break before the data ends.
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
        // Comparing the joined names checks that last.dat is delivered exactly once, neither
        // dropped nor doubled.
        EXPECT_EQ(names.join(QLatin1Char(' ')).toStdString(), "first.dat last.dat");
        ASSERT_NE(l.find(QStringLiteral("last.dat")), nullptr);
        EXPECT_EQ(l.find(QStringLiteral("last.dat"))->size, 2);
    }
}

// A listing of `lines` entries "f0", "f1", ... and then the folder itself
// (-1: entries without end, as long as the client reads).
ListingFtpServer::Listing numberedEntries(long long lines)
{
    // Lines are gathered into chunks and written once a chunk passes 8192 bytes. A failed write
    // means the client stopped reading, and the function then returns without the closing lines.
    // With lines below zero the loop only ends through such a failed write.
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
        // The remaining partial chunk goes out with a "type=cdir" entry for "."; the "just the
        // most" case expects exactly 5000 entries with no truncation, so this line is not counted
        // as an entry.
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
    // Exactly the limit is not truncated. One line over the limit, or an endless listing, is
    // truncated, and the endless case also shows reading stops.
    for (const Case& c : {Case{"just the most", most, false}, Case{"one more", most + 1, true},
                          Case{"without end", -1, true}}) {
        SCOPED_TRACE(c.what);
        ListingFtpServer server(numberedEntries(c.lines));
        ASSERT_TRUE(server.ready());
        const Listed l = list(server.address(), 10000, most);
        ASSERT_EQ(l.failure, FtpFolderListing::NoFailure) << qPrintable(l.error);
        EXPECT_EQ(l.truncated, c.truncated);
        const QList<DirEntry> entries = l.all();
        // Exactly the limit is kept even when more lines arrived.
        ASSERT_EQ(entries.size(), most);
        // The first, second, middle and last kept entries show the kept ones are the first ones,
        // in server order.
        for (int i : {0, 1, most / 2, most - 1})
            EXPECT_EQ(entries[i].name, QStringLiteral("f%1").arg(i));
        // It ended at the limit, not when the server gave up.
        EXPECT_LT(server.sent(), 64 << 20);
    }
}

// One folder (a file whose name has blanks, a folder, links to each and a
// link to nothing) as each server lists it and answers when asked to enter
// an entry. vsftpd knows no MLSD; pure-ftpd's LIST is what a client gets
// that does not ask for MLSD (an older pure-ftpd sends nothing else).
struct ServerFolder {
    // The server and listing command the row stands for, used as the trace label.
    const char* server;
    // Whether the server answers MLSD; where false, serverReplies refuses it.
    bool mlsd;
    QByteArray listing;
    QByteArray entered;  // its reply to a CWD into a folder
    QByteArray refused;  // its reply to a CWD into anything else ("%" for the name)
};

// The same folder as each server lists it. MLSD marks a link as "OS.unix=slink:" followed by its
// target, while LIST marks it with an "l" mode and "->". Neither gives the kind of the target.
const ServerFolder serverFolders[] = {
    {"pure-ftpd, MLSD", true,
     // The target of "link.dat" holds blanks.
     "type=cdir;sizd=4096;modify=20261213032114;UNIX.mode=0755;unique=fe00ga720c6; .\r\n"
     "type=pdir;sizd=4096;modify=20261213032114;UNIX.mode=0755;unique=fe00ga720c6; ..\r\n"
     "type=OS.unix=slink:name with spaces.dat;size=20;modify=20261213030619;UNIX.mode=0777;"
     "unique=fe00ga7251a; link.dat\r\n"
     "type=file;size=20;modify=20261213030618;UNIX.mode=0644;unique=fe00ga724fc; name with spaces.dat\r\n"
     "type=OS.unix=slink:sub;size=3;modify=20261213030619;UNIX.mode=0777;unique=fe00ga72738; linkdir\r\n"
     "type=OS.unix=slink:/nonexistent;size=12;modify=20261213030619;UNIX.mode=0777;unique=fe00ga725a3; "
     "dangling\r\n"
     "type=dir;sizd=4096;modify=20261213030619;UNIX.mode=0755;unique=fe00ga7251b; sub\r\n",
     "250 OK. Current directory is /%", "550 Can't change directory to %: Not a directory"},
    {"pure-ftpd, LIST", false,
     "lrwxrwxrwx    1 0          0                  20 Dec 13 03:06 link.dat -> name with spaces.dat\r\n"
     "-rw-r--r--    1 0          0                  20 Dec 13 03:06 name with spaces.dat\r\n"
     "lrwxrwxrwx    1 0          0                   3 Dec 13 03:06 linkdir -> sub\r\n"
     "lrwxrwxrwx    1 0          0                  12 Dec 13 03:06 dangling -> /nonexistent\r\n"
     "drwxr-xr-x    2 0          0                4096 Dec 13 03:06 sub\r\n",
     "250 OK. Current directory is /%", "550 Can't change directory to %: Not a directory"},
    {"vsftpd, LIST", false,
     "lrwxrwxrwx    1 0        0              20 Dec 13 03:06 link.dat -> name with spaces.dat\r\n"
     "-rw-r--r--    1 0        0              20 Dec 13 03:06 name with spaces.dat\r\n"
     "lrwxrwxrwx    1 0        0               3 Dec 13 03:06 linkdir -> sub\r\n"
     "lrwxrwxrwx    1 0        0              12 Dec 13 03:06 dangling -> /nonexistent\r\n"
     "drwxr-xr-x    2 0        0            4096 Dec 13 03:06 sub\r\n",
     "250 Directory successfully changed.", "550 Failed to change directory."},
};

// Serves the folder as its server does: MLSD refused where it has none,
// the folders (and the link to one) entered, the rest refused.
ListingFtpServer::Reply serverReplies(const ServerFolder& f)
{
    // CWD to "/" and all other commands get an empty reply. A CWD into the last path part "sub" or
    // "linkdir" gets the entered reply; any other name gets the refused reply, with "%" replaced
    // by that name.
    return [&f](const QByteArray& verb, const QByteArray& argument) -> QByteArray {
        if (verb == "MLSD" && !f.mlsd)
            return "500 Unknown command.";
        if (verb != "CWD" || argument == "/")
            return {};
        // lastIndexOf returns -1 when there is no slash, so mid(0) then takes the whole argument.
        QByteArray name = argument.mid(argument.lastIndexOf('/') + 1);
        const bool folder = name == "sub" || name == "linkdir";
        return QByteArray(folder ? f.entered : f.refused).replace('%', name);
    };
}

TEST_F(FtpFolderTest, LinksListedWithoutTheirKindAreFoldersWhenTheServerEntersThem)
{
    for (const ServerFolder& f : serverFolders) {
        SCOPED_TRACE(f.server);
        // The lambda captures the row by reference; that is safe because the row lives in the
        // static table.
        ListingFtpServer server([&f](const ListingFtpServer::Write& write) { write(f.listing); }, serverReplies(f));
        ASSERT_TRUE(server.ready());
        const Listed listing = list(server.address());
        ASSERT_EQ(listing.failure, FtpFolderListing::NoFailure) << qPrintable(listing.error);
        EXPECT_EQ(listing.usedMlsd, f.mlsd);
        QStringList names;
        for (const DirEntry& e : listing.all())
            if (e.name != QLatin1String(".."))
                names << e.name;
        // The links come last, once the server was asked about them.
        EXPECT_EQ(names, QStringList({"name with spaces.dat", "sub", "link.dat", "linkdir", "dangling"}));
        struct Case {
            const char* name;
            bool isDir;
            bool isLink;
            qint64 size;
        };
        // Folders get size 0 even though the listings give 4096 or 3 for them. Links that stay
        // files keep the size the server listed (20 and 12).
        for (const Case& c : {Case{"name with spaces.dat", false, false, 20}, Case{"sub", true, false, 0},
                              Case{"linkdir", true, true, 0}, Case{"link.dat", false, true, 20},
                              Case{"dangling", false, true, 12}}) {
            SCOPED_TRACE(c.name);
            const DirEntry* e = listing.find(QString::fromLatin1(c.name));
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->isSymLink, c.isLink);
            EXPECT_EQ(e->isDir, c.isDir);
            EXPECT_EQ(e->isFile, !c.isDir);
            EXPECT_EQ(e->size, c.size);
        }
        // The kind of linkdir was learnt by asking the server to enter it.
        EXPECT_TRUE(server.commands().contains(QStringLiteral("CWD linkdir")))
            << qPrintable(server.commands().join('|'));

        // A filter lets the links to folders through, as it does folders.
        FtpFolderListing filtered(QUrl(server.address()), 10000);
        // The "*.dat" matcher shows the .dat file and the link to it, and both folders, including
        // linkdir. "dangling" is a file that does not match, so it is hidden.
        filtered.setNameMatcher(std::make_shared<NameMatcher>(QStringList{QStringLiteral("*.dat")}));
        QStringList shown;
        QObject::connect(&filtered, &FtpFolderListing::entriesArrived, [&](const QList<DirEntry>& entries) {
            for (const DirEntry& e : entries)
                if (e.name != QLatin1String(".."))
                    shown << e.name;
        });
        filtered.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return filtered.isFinished(); }, 30000));
        QCoreApplication::processEvents();
        EXPECT_EQ(shown, QStringList({"name with spaces.dat", "sub", "link.dat", "linkdir"}));
    }
}

TEST_F(FtpFolderTest, ALinkTheServerCouldNotBeAskedAboutStaysAFile)
{
    // The server never answers whether it enters the first link (a line
    // without a reply code), so the asking ends there: neither link is
    // known to lead to a folder, though the second would.
    ListingFtpServer server(
        [](const ListingFtpServer::Write& write) {
            write("type=OS.unix=slink:sub;size=3;modify=20261213030619; first\r\n"
                  "type=OS.unix=slink:sub;size=3;modify=20261213030619; second\r\n"
                  "type=dir;modify=20261213030619; sub\r\n");
        },
        [](const QByteArray& verb, const QByteArray& argument) -> QByteArray {
            if (verb != "CWD" || argument == "/")
                return {};
            // "Thinking it over" carries no reply code, so the first link's question gets no
            // usable answer.
            return argument == "first" ? "Thinking it over" : "250 Folder changed.";
        });
    ASSERT_TRUE(server.ready());
    // The 1000 ms timeout bounds the wait for that reply, and the listing still succeeds with both
    // links left as files of size 3.
    const Listed listing = list(server.address(), 1000);
    ASSERT_EQ(listing.failure, FtpFolderListing::NoFailure) << qPrintable(listing.error);
    EXPECT_TRUE(server.commands().contains(QStringLiteral("CWD first"))) << qPrintable(server.commands().join('|'));
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        const DirEntry* e = listing.find(QString::fromLatin1(name));
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->isSymLink);
        EXPECT_TRUE(e->isFile);
        EXPECT_FALSE(e->isDir);
        EXPECT_EQ(e->size, 3);
    }
}

TEST_F(FtpFolderTest, LinksOfARealFolderListedWithListHaveTheKindsOfTheirTargets)
{
    writeFile(m_dir.filePath(QStringLiteral("data file.dat")), "12345");
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));
    // A link to a folder, a link to a file, and a link to a path that does not exist inside the
    // temporary folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("sub"), m_dir.filePath(QStringLiteral("link to sub"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("data file.dat"), m_dir.filePath(QStringLiteral("link.dat"))));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("gone")), m_dir.filePath(QStringLiteral("dangling"))));
    // A real server without MLSD, so the links arrive through LIST.
    TweakedFtpServer server(m_dir.path(), {.mlsd = false});
    KRO_START_FTP_SERVER(server);
    const Listed listing = list(server.address());
    ASSERT_EQ(listing.failure, FtpFolderListing::NoFailure) << qPrintable(listing.error);
    const DirEntry* toSub = listing.find(QStringLiteral("link to sub"));
    ASSERT_NE(toSub, nullptr);
    EXPECT_TRUE(toSub->isSymLink);
    EXPECT_TRUE(toSub->isDir);
    EXPECT_FALSE(toSub->isFile);
    for (const char* file : {"link.dat", "dangling"}) {
        const DirEntry* e = listing.find(QString::fromLatin1(file));
        ASSERT_NE(e, nullptr) << file;
        EXPECT_TRUE(e->isSymLink) << file;
        EXPECT_TRUE(e->isFile) << file;
        EXPECT_FALSE(e->isDir) << file;
    }
}

// The replies pure-ftpd and vsftpd give for a folder and a file nobody may
// read, and for what is not there.
TEST_F(FtpFolderTest, AFolderOrFileTheServerRefusesIsReportedWithTheServersReply)
{
    struct Case {
        const char* what;
        QByteArray verb, name, reply;
        bool folder;
    };
    const Case cases[] = {
        {"pure-ftpd, locked folder", "CWD", "locked", "550 Can't change directory to locked: Permission denied", true},
        {"vsftpd, locked folder", "CWD", "locked", "550 Failed to change directory.", true},
        {"pure-ftpd, missing folder", "CWD", "gone", "550 Can't change directory to gone: No such file or directory",
         true},
        {"pure-ftpd, secret file", "RETR", "secret.dat", "550 Can't open secret.dat: Permission denied", false},
        {"vsftpd, secret file", "RETR", "secret.dat", "550 Failed to open file.", false},
        // A passing refusal is shown in the server's words too.
        {"busy folder", "CWD", "busy", "450 Folder busy, try later", true},
        {"busy file", "RETR", "busy.dat", "450 File busy, try later", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The listing writer sends nothing. Every SIZE is answered "213 2", and only the scripted
        // verb and name get the refusal.
        ListingFtpServer server([](const ListingFtpServer::Write&) {},
                                [&](const QByteArray& verb, const QByteArray& argument) -> QByteArray {
                                    if (verb == "SIZE")
                                        return "213 2";
                                    return verb == c.verb && argument == c.name ? c.reply : QByteArray();
                                });
        ASSERT_TRUE(server.ready());
        // The message names the host with its port.
        const QString host = QStringLiteral("127.0.0.1:%1").arg(QUrl(server.address()).port());
        // The path in the message starts with a slash and ends with one for a folder.
        const QString path = QLatin1Char('/') + QString::fromLatin1(c.name) + (c.folder ? "/" : "");
        QString error;
        if (c.folder) {
            const Listed l = list(server.address(QString::fromLatin1(c.name)));
            EXPECT_EQ(l.failure, FtpFolderListing::NotFound);
            error = l.error;
        } else {
            const QString to = m_dir.filePath(QStringLiteral("copy"));
            FtpFileFetch fetch(QUrl(server.address(QString::fromLatin1(c.name))), to, 10000);
            fetch.start();
            ASSERT_TRUE(QTest::qWaitFor([&] { return fetch.isFinished(); }, 30000));
            EXPECT_EQ(fetch.failure(), FtpTransfer::NotFound);
            EXPECT_FALSE(QFileInfo::exists(to));
            error = fetch.errorText();
        }
        // Folders and files get the same message form, differing only in "list" or "send", and end
        // with the server's reply word for word.
        EXPECT_EQ(error, (c.folder ? QStringLiteral("%1 refused to list %2: %3")
                                   : QStringLiteral("%1 refused to send %2: %3"))
                             .arg(host, path, QString::fromLatin1(c.reply)));
    }

    // A folder entered but not listed for the moment (MLSD and LIST both
    // refused): the reason, not an empty folder.
    ListingFtpServer busy([](const ListingFtpServer::Write&) {},
                          [](const QByteArray& verb, const QByteArray&) -> QByteArray {
                              // Both listing commands are refused with 450, while entering "pub"
                              // is not refused.
                              return verb == "MLSD" || verb == "LIST" ? "450 Folder busy, try later" : QByteArray();
                          });
    ASSERT_TRUE(busy.ready());
    const Listed l = list(busy.address(QStringLiteral("pub")));
    // The refusal gives NotFound and the server's reply, not an empty folder that seems to have
    // listed fine.
    EXPECT_TRUE(l.all().isEmpty());
    EXPECT_EQ(l.failure, FtpFolderListing::NotFound);
    EXPECT_EQ(l.error, QStringLiteral("127.0.0.1:%1 refused to list /pub/: 450 Folder busy, try later")
                           .arg(QUrl(busy.address()).port()));
}

TEST_F(FtpFolderTest, ANameWithACrIsListedExactlyAndNeverFetchedUnderAnotherName)
{
    // A file "cr" and a file "cr<CR>name.dat", as pyftpdlib lists them with
    // MLSD and vsftpd with LIST.
    struct Case {
        const char* server;
        bool mlsd;
        QByteArray listing;
    };
    const Case cases[] = {
        {"pyftpdlib, MLSD", true,
         "modify=20261213030632;perm=r;size=16;type=file;unique=fe00ga7273a; cr\r\n"
         "modify=20261213030619;perm=r;size=8;type=file;unique=fe00ga72739; cr\rname.dat\r\n"},
        {"vsftpd, LIST", false,
         "-rw-r--r--    1 0        0              16 Dec 13 03:06 cr\r\n"
         "-rw-r--r--    1 0        0               8 Dec 13 03:06 cr\rname.dat\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        // RETR and SIZE are refused, so any attempt to fetch would end with the server's words and
        // not the message expected below.
        ListingFtpServer server([&c](const ListingFtpServer::Write& write) { write(c.listing); },
                                [&c](const QByteArray& verb, const QByteArray&) -> QByteArray {
                                    if (verb == "MLSD" && !c.mlsd)
                                        return "500 Unknown command.";
                                    if (verb == "RETR" || verb == "SIZE")
                                        return "550 Not sent here.";
                                    return {};
                                });
        ASSERT_TRUE(server.ready());
        FtpFolderOperator op;
        op.setDirectory(server.address());
        ASSERT_TRUE(listed(op));
        const QString name = QStringLiteral("cr\rname.dat");
        ASSERT_TRUE(op.entryExists(name));
        // remoteNameBytes gives the listed bytes, with the CR inside the name kept.
        EXPECT_EQ(remoteNameBytes(op.entryInfo(name)), QByteArray("cr\rname.dat"));
        // The sizes tie each name to its own line: "cr" is 16 and "cr<CR>name.dat" is 8. Reading
        // the CR as a line end would pair the names with the wrong sizes.
        EXPECT_EQ(op.entryInfo(name).size, 8);
        EXPECT_EQ(op.entryInfo(QStringLiteral("cr")).size, 16);

        const QUrl address(op.entryPath(name));
        EXPECT_EQ(kro::ftpFileName(address), name);
        const QString to = m_dir.filePath(QStringLiteral("copy"));
        FtpFileFetch fetch(address, to, 10000);
        fetch.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fetch.isFinished(); }, 30000));
        // The message shows the path with the CR as "%0D" and the host without its port.
        EXPECT_EQ(fetch.failure(), FtpTransfer::OtherFailure);
        EXPECT_EQ(fetch.errorText(),
                  QStringLiteral("/cr%0Dname.dat on 127.0.0.1 is not fetched: its name holds a control character "
                                 "such as a CR, which a command to an FTP server cannot carry."));
        EXPECT_FALSE(QFileInfo::exists(to));
        // Nothing was asked of the server under any name.
        for (const QString& command : server.commands())
            EXPECT_FALSE(command.startsWith(QStringLiteral("RETR")) || command.startsWith(QStringLiteral("SIZE")))
                << qPrintable(command);
    }
}

} // namespace

TEST_F(FtpFolderTest, AnOperatorThatStopsAListingSaysWhatWasLeftOut)
{
    // A 300-byte name comes first, over the 255-byte limit, then numbered entries without end.
    ListingFtpServer server([](const ListingFtpServer::Write& write) {
        write("type=file;size=1; " + QByteArray(300, 'n') + "\r\n");
        numberedEntries(-1)(write);
    });
    ASSERT_TRUE(server.ready());
    FtpFolderOperator op;
    op.setDirectory(server.address());
    // The limit of 1000 entries makes the operator stop the endless listing itself.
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
    // Exactly the first 1000 entries are shown: f0 to f999 are kept and f1000 is not.
    EXPECT_EQ(shown, 1000);
    EXPECT_TRUE(op.entryExists(QStringLiteral("f999")));
    EXPECT_FALSE(op.entryExists(QStringLiteral("f1000")));
    // The note gives the count of skipped names and the limit, one per line, in that order.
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
    // The filter is set before the listing, so it applies to what the operator keeps.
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
