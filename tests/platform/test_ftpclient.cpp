// One file fetched from a real FTP server (pyftpdlib on loopback), the
// passwords of a session, and which addresses the program opens.
#include "platform/curlloader.h"
#include "platform/ftpclient.h"
#include "support/files.h"
#include "support/webpeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kro::test::FtpServer;
using kro::test::readFile;
using kro::test::writeFile;

// Calls the server's address with an empty first argument and the given login, which is either
// empty or a prefix such as "user7@"; each test appends a relative path to the string it returns.
QString base(const FtpServer& s, const QString& login = QString()) { return s.address(QString(), login); }

// Runs a fetch to its end.
void run(FtpFileFetch& fetch)
{
    // Polls isFinished while events are processed, so signals queued from the fetch are delivered
    // during the wait; the limit is 60 s. A failed ASSERT here returns only from run, so the
    // calling test goes on to its own checks.
    fetch.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetch.isFinished(); }, 60000));
    // Blocks until the fetch has stopped completely, so ok(), failure() and errorText() are read
    // only after it has finished.
    fetch.wait();
    // The last progressed signal may still be queued after the fetch ends; without this the test
    // could miss the final count.
    QCoreApplication::processEvents();  // progress still queued
}

TEST(FtpClient, AFetchedFileIsByteIdenticalAndItsProgressIsReported)
{
    QTemporaryDir served, local;
    QByteArray data;
    // 3,000,000 bytes whose value mixes i with i / 256, so the pattern shifts from block to block.
    // For example, i = 0 gives 0 and i = 256 gives (1792 + 1) & 0xff = 1.
    for (int i = 0; i < 3000000; ++i)
        data.append(char((i * 7 + i / 256) & 0xff));
    // The served name holds a space and a non-ASCII character in UTF-8; the URL below carries the
    // same bytes percent-encoded, so the fetch has to decode the path correctly to find the file.
    writeFile(served.filePath(QString::fromUtf8("pub/all bytes \xc3\xa9.bin")), data);
    FtpServer server(served.path());
    KRO_START_FTP_SERVER(server);
    const QString to = local.filePath(QStringLiteral("copy.bin"));
    FtpFileFetch fetch(QUrl(base(server) + QStringLiteral("pub/all%20bytes%20%C3%A9.bin")), to, 10000);
    qint64 last = 0, total = 0;
    // The lambda's connection is tied to this receiver, so it is dropped when the test's scope
    // ends.
    QObject context;
    QObject::connect(&fetch, &FtpFileFetch::progressed, &context, [&](qint64 done, qint64 size) {
        last = done;
        total = size;
    });
    run(fetch);
    ASSERT_TRUE(fetch.ok()) << qPrintable(fetch.errorText());
    EXPECT_EQ(readFile(to), data);
    // The last progress report must cover the whole file, and its size must be known rather than
    // left at zero.
    EXPECT_EQ(last, data.size());
    EXPECT_EQ(total, data.size());
}

TEST(FtpClient, AFetchThatFailsLeavesNothingAndSaysWhy)
{
    QTemporaryDir served, local;
    writeFile(served.filePath(QStringLiteral("pub/x.dat")), "1 2\n");
    writeFile(local.filePath(QStringLiteral("taken.dat")), "mine");
    FtpServer server(served.path());
    KRO_START_FTP_SERVER(server);
    {
        FtpFileFetch missing(QUrl(base(server) + QStringLiteral("pub/missing.dat")),
                             local.filePath(QStringLiteral("none.dat")), 10000);
        run(missing);
        EXPECT_FALSE(missing.ok());
        EXPECT_EQ(missing.failure(), FtpTransfer::NotFound);
        // The server's own reason (pyftpdlib's words).
        EXPECT_EQ(missing.errorText(),
                  QStringLiteral("127.0.0.1:%1 refused to send /pub/missing.dat: 550 /pub/missing.dat is not retrievable.")
                      .arg(server.port()));
    }
    {
        // An existing file is never written over.
        FtpFileFetch taken(QUrl(base(server) + QStringLiteral("pub/x.dat")), local.filePath(QStringLiteral("taken.dat")),
                           10000);
        run(taken);
        EXPECT_FALSE(taken.ok());
        EXPECT_EQ(readFile(local.filePath(QStringLiteral("taken.dat"))), "mine");
    }
    // QDir::Hidden also lists dot files, so a partial download kept under a hidden name would show
    // up here; only the file that was already present may remain.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"taken.dat"});
}

TEST(FtpClient, APasswordGivenOnceServesTheSessionAndIsNeverShown)
{
    QTemporaryDir served, local;
    writeFile(served.filePath(QStringLiteral("secret.dat")), "5 6\n");
    // The password holds ':' and '@', which have a meaning in a URL's user part, so they must
    // survive escaping on their way to the server.
    FtpServer server(served.path(), QStringLiteral("user7"), QStringLiteral("pa:ss@w"));
    KRO_START_FTP_SERVER(server);
    // Before the password is known the login is refused.
    const QUrl plain(base(server, QStringLiteral("user7@")) + QStringLiteral("secret.dat"));
    {
        FtpFileFetch refused(plain, local.filePath(QStringLiteral("a.dat")), 10000);
        run(refused);
        EXPECT_EQ(refused.failure(), FtpTransfer::LoginRefused) << qPrintable(refused.errorText());
        EXPECT_EQ(refused.errorText(), QStringLiteral("Login to 127.0.0.1:%1 as user7 refused.").arg(server.port()));
    }
    QUrl withPassword = plain;
    withPassword.setPassword(QStringLiteral("pa:ss@w"));
    kro::rememberFtpPassword(withPassword);
    // The display text of the address with a password must equal the plain address, so the
    // password never appears on screen.
    EXPECT_EQ(kro::ftpDisplayText(withPassword), plain.toString());
    // This URL has no password; it succeeds only because the remembered one is found for this
    // server and user.
    FtpFileFetch fetch(plain, local.filePath(QStringLiteral("b.dat")), 10000);
    EXPECT_FALSE(fetch.displayAddress().contains(QStringLiteral("pa:ss")));
    run(fetch);
    ASSERT_TRUE(fetch.ok()) << qPrintable(fetch.errorText());
    EXPECT_EQ(readFile(local.filePath(QStringLiteral("b.dat"))), "5 6\n");
    // Another user on the same server has no password from it.
    EXPECT_EQ(kro::withRememberedPassword(QUrl(base(server, QStringLiteral("other@")))).password(), QString());
}

// The FTP library's file name, changed for a while.
class LibraryName {
public:
    // Saves the variable's earlier value before overriding it. The destructor restores that value,
    // and unsets the variable when the value was empty.
    explicit LibraryName(const char* name) : m_before(qgetenv("KRO_CURL_LIBRARY")) { qputenv("KRO_CURL_LIBRARY", name); }
    ~LibraryName()
    {
        if (m_before.isEmpty())
            qunsetenv("KRO_CURL_LIBRARY");
        else
            qputenv("KRO_CURL_LIBRARY", m_before);
    }

private:
    QByteArray m_before;
};

// The library is loaded by the first transfer that needs it. When it cannot
// be loaded the transfer fails, names the library and writes nothing; once
// it is there again, transfers work without a restart.
TEST(FtpClient, AMissingLibraryFailsTheTransferClearlyAndTheRealOneIsLoadedWhenNeeded)
{
    QTemporaryDir served, local;
    writeFile(served.filePath(QStringLiteral("pub/x.dat")), "1 2\n3 4\n");
    FtpServer server(served.path());
    KRO_START_FTP_SERVER(server);
    const QUrl file(base(server) + QStringLiteral("pub/x.dat"));
    {
        // Scoped, so the variable is restored before the second fetch below, which must then load
        // the real library within the same run.
        const LibraryName missing("libcurl-not-installed.so.4");
        FtpFileFetch fetch(file, local.filePath(QStringLiteral("a.dat")), 10000);
        run(fetch);
        EXPECT_FALSE(fetch.ok());
        EXPECT_EQ(fetch.failure(), FtpTransfer::OtherFailure);
        EXPECT_TRUE(fetch.errorText().startsWith(
            QStringLiteral("FTP needs the library libcurl-not-installed.so.4 (Debian package libcurl4), which could "
                           "not be loaded: ")))
            << qPrintable(fetch.errorText());
    }
    // The failed fetch left no file in the target folder, hidden files included.
    EXPECT_TRUE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    FtpFileFetch fetch(file, local.filePath(QStringLiteral("b.dat")), 10000);
    run(fetch);
    ASSERT_TRUE(fetch.ok()) << qPrintable(fetch.errorText());
    EXPECT_EQ(readFile(local.filePath(QStringLiteral("b.dat"))), "1 2\n3 4\n");
}

// A file that is not the library (no such calls in it) is refused as well.
TEST(FtpClient, ALibraryWithoutTheClientsCallsIsRefused)
{
    const LibraryName other("libz.so.1");
    QString error;
    // On refusal api() returns null and fills error with the reason.
    const kro::curl::Api* api = kro::curl::api(&error);
    EXPECT_EQ(api, nullptr);
    EXPECT_EQ(error, QStringLiteral("FTP needs the library libz.so.1, but the file loaded under that name has no "
                                    "curl_global_init."));
}

TEST(FtpClient, AddressesTheProgramOpensAndThoseItRefuses)
{
    EXPECT_TRUE(kro::isFtpAddress(QStringLiteral("ftp://host/x")));
    EXPECT_TRUE(kro::isFtpAddress(QStringLiteral("FTP://host/")));
    for (const char* other : {"http://host/", "sftp://h/", "git+ssh://h/x"})
        EXPECT_TRUE(kro::isUnsupportedAddress(QString::fromLatin1(other))) << other;
    for (const char* local : {"/tmp/ftp://x", "file:///tmp/a", "data.dat", "C:/x", "a b://c", "1x://y"}) {
        EXPECT_FALSE(kro::isUnsupportedAddress(QString::fromLatin1(local))) << local;
        EXPECT_FALSE(kro::isFtpAddress(QString::fromLatin1(local))) << local;
    }
}

} // namespace
