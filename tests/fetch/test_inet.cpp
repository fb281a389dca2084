/*
 * Runs Inet against a local HTTP server and checks what its user sees: the sequence of states, the
 * page read in chunks, and the code and text of a failure. Most tests make an Inet, attach a
 * StateLog, call Execute() and let the event loop run until an end state arrives. Further groups
 * cover cancelling and superseding, downloads started ahead with fetchAhead() and later taken over
 * by Execute(), and the blocking OpenURL(). The server lives as long as the test class and counts
 * requests by path, so tests that check a count give their paths a query of their own.
 */
#include "fetch/inet.h"
#include "fetch/pageaddress.h"
#include "fetch/robotscache.h"
#include "localhttpserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QKeyEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <curl/curl.h>

namespace {

// An upper bound and not a delay: qWaitFor() returns as soon as its condition holds, so the length
// matters only to a test that fails.
constexpr int waitMs = 20000;

const QString pageText = LocalHttpServer::pageText();

// A request that runs to its end raises 1 to 10 and then one end state, 11 entries in all.
// Failures go through the same ten steps, so Error and ResponseCompleted differ in the last entry
// alone.
QList<int> fullSequence(int terminal)
{
    return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, terminal};
}

// Everything one Inet raised, with what the main window would read in states 11 and 12.
struct StateLog
{
    // The connection keeps a plain pointer to this log, so the log must stay where it is while its
    // Inet raises states. A copy would not receive any.
    explicit StateLog(Inet &inet)
        : inet(inet)
    {
        QObject::connect(&inet, &Inet::StateChanged, &inet, [this](int state) {
            // The code, the info and the page are read inside the handler, at the moment the end
            // state arrives. The loop takes chunks until an empty one marks the end, so afterwards
            // nothing is left to read from the Inet.
            states << state;
            if (state == Inet::Error) {
                code = this->inet.responseCode();
                info = this->inet.responseInfo();
            } else if (state == Inet::ResponseCompleted) {
                for (QString chunk = this->inet.GetChunk(8192); !chunk.isEmpty();
                     chunk = this->inet.GetChunk(8192))
                    chunks << chunk;
            }
        });
    }
    // Error is the lower of the two end states, so this accepts either. It looks at the last state
    // recorded: clear the states before a second request, or the wait is over at once on the old
    // end.
    bool waitForEnd(int ms = waitMs)
    {
        return QTest::qWaitFor([this] { return !states.isEmpty() && states.last() >= Inet::Error; }, ms);
    }
    // Leaves code and info as they are; they are written again at the next Error.
    void clear()
    {
        states.clear();
        chunks.clear();
    }
    // Also satisfied by a later state, since several may arrive before the condition is looked at
    // again.
    bool waitForState(int state)
    {
        return QTest::qWaitFor([this, state] { return !states.isEmpty() && states.last() >= state; }, waitMs);
    }

    Inet &inet;
    QList<int> states;
    int code = -1;
    QString info;
    QStringList chunks;
};

} // namespace

class TestInet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs before any _data function, so the rows can already build addresses with
        // m_server.url(). Three hosts are needed by the tests that call hostUrl() with 0 to 2.
        m_server.setHosts(3);
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }
    // The limits hold for the whole program; every test starts from the defaults.
    void init()
    {
        // Qt Test calls init() before every row. A short-lived Inet is enough to set the limits;
        // without this the 2 and 2 set in keepsToTheJobs() would carry over into the tests after
        // it.
        Inet inet;
        inet.setTransferLimits(16, 2);
    }

    void deliversPages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chunkCount");
        QTest::newRow("short page") << "/page" << pageText << 1;
        // Chunks are 8192 characters: 20000 gives 8192, 8192 and 3616. The next row has 16384,
        // exactly two chunks, where no empty third one may be counted.
        QTest::newRow("three chunks") << "/big?size=20000" << LocalHttpServer::bigPattern(20000) << 3;
        QTest::newRow("exactly two chunks") << "/big?size=16384" << LocalHttpServer::bigPattern(16384) << 2;
        QTest::newRow("redirect chain") << "/redirect/3" << pageText << 1;
        QTest::newRow("gzip") << "/gzip" << QStringLiteral("gzip ") + pageText << 1;
        // The expected text has a euro sign, which ISO-8859-1 lacks and windows-1252 has. Web
        // practice is to read the first label as the second.
        QTest::newRow("iso-8859-1 header") << "/latin1" << QStringLiteral("café € price") << 1;
        QTest::newRow("meta charset") << "/meta"
                                      << QStringLiteral("<html><head><meta charset=\"windows-1252\"></head>"
                                                        "<body>“q”</body></html>")
                                      << 1;
        // Built from parts with QChar(0), so that the expected string is not cut at the NUL and a
        // page cut there would fail.
        QTest::newRow("NUL inside") << "/nul"
                                    << QString(QStringLiteral("before") + QChar(0) + QStringLiteral("after"))
                                    << 1;
    }
    void deliversPages()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(int, chunkCount);
        Inet inet;
        StateLog log(inet);
        inet.setRequestTimeout(10);
        inet.Execute(m_server.url(path), QStringLiteral("GET x C:\\quillox.htm"));
        QVERIFY(log.states.isEmpty()); // never raised from inside Execute
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QCOMPARE(log.chunks.size(), chunkCount);
        for (const QString &chunk : log.chunks)
            QVERIFY(chunk.size() <= 8192);
        QCOMPARE(log.chunks.join(QString()), text);
        QCOMPARE(inet.responseCode(), 200);
        // The log has already taken the page; asking again gives an empty string and does not
        // start over.
        QCOMPARE(inet.GetChunk(8192), QString());
    }

    // What the server is asked for: the typed address read as QUrl reads it tolerantly;
    // the component keeps the typed text.
    void sendsTheTolerantAddress_data()
    {
        QTest::addColumn<QString>("typed"); // after the server's address
        QTest::addColumn<QString>("sent");
        QTest::newRow("blank") << "/echo/ok page.html"
                               << "/echo/ok%20page.html";
        QTest::newRow("blank in the query") << "/echo/find?q=a b"
                                            << "/echo/find?q=a%20b";
        // "% s" is no valid escape, so the percent sign itself is encoded as %25 and the blank
        // after it as %20.
        QTest::newRow("lone percent") << "/echo/100% sure.html"
                                      << "/echo/100%25%20sure.html";
        QTest::newRow("letters beyond ASCII") << "/echo/m\u00fcller/\u00e4?q=\u00e9"
                                              << "/echo/m%C3%BCller/%C3%A4?q=%C3%A9";
        QTest::newRow("characters no address holds") << "/echo/a|b{c}\"d\""
                                                     << "/echo/a%7Cb%7Bc%7D%22d%22";
        // Valid escapes pass through untouched. Decoding %2F, %3D or %26 on the way would turn
        // data into separators and change the address.
        QTest::newRow("already encoded") << "/echo/a%20b/%C3%A4%2Fc?q=%3D%26"
                                         << "/echo/a%20b/%C3%A4%2Fc?q=%3D%26";
    }
    void sendsTheTolerantAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        // Blanks around the address are left out of the request but remain in what url() returns.
        const QString address = QStringLiteral("  ") + m_server.url(typed) + QStringLiteral(" ");
        Inet inet;
        StateLog log(inet);
        inet.setRequestTimeout(10);
        inet.Execute(address, fetchOperationText(address));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states.last(), int(Inet::ResponseCompleted));
        // The /echo page answers with the path and query it was asked for, so the page text shows
        // what went over the wire.
        QCOMPARE(log.chunks.join(QString()), sent);
        QCOMPARE(inet.url(), address);
        // The page asked for while nothing runs goes out in the same form.
        QCOMPARE(inet.OpenURL(address).value_or(QStringLiteral("failed")), sent);
    }

    // The code is the HTTP status when the server answered with one, and otherwise libcurl's error
    // number, such as 7 for a refused connection, 28 for a time-out, 47 for too many redirects or
    // 63 for a page above the size limit.
    void failsWithReason_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("info");
        const QString refused
            = QStringLiteral("http://127.0.0.1:%1/page").arg(LocalHttpServer::refusedPort());
        QTest::newRow("404") << m_server.url("/status/404") << 10 << 404 << "Not Found";
        QTest::newRow("503") << m_server.url("/status/503") << 10 << 503 << "Service Unavailable";
        QTest::newRow("refused port") << refused << 10 << 7 << "Couldn't connect";
        QTest::newRow("closed mid-body") << m_server.url("/cutoff") << 10 << 18 << "bytes remaining";
        // One second instead of ten, since this row has to sit through its whole time-out.
        QTest::newRow("no answer") << m_server.url("/hang") << 1 << 28 << "Request timed out after 1 seconds";
        QTest::newRow("too many redirects") << m_server.url("/redirect/15") << 10 << 47 << "redirects";
        // A redirect that is not followed is no page either.
        QTest::newRow("302 without Location") << m_server.url("/moved") << 10 << 302 << "Found";
        QTest::newRow("307 without Location")
            << m_server.url("/moved?status=307") << 10 << 307 << "Temporary Redirect";
        QTest::newRow("304 not asked for")
            << m_server.url("/moved?status=304") << 10 << 304 << "Not Modified";
        // 399 has no standard phrase, so the text falls back to one for the whole 3xx class.
        QTest::newRow("unknown 3xx") << m_server.url("/moved?status=399") << 10 << 399 << "Redirection";
        QTest::newRow("Location to another scheme")
            << m_server.url("/moved?to=ftp://127.0.0.1/x") << 10 << 1 << "ftp";
        QTest::newRow("above 16 MiB") << m_server.url("/huge") << 30 << 63 << "16 MiB";
        // The limit holds for the unpacked page as well, so a small compressed answer cannot grow
        // past it.
        QTest::newRow("above 16 MiB unpacked") << m_server.url("/huge?gzip=1") << 30 << 63 << "16 MiB";
        // An empty text in the last column matches any reason; what is still checked is that there
        // is one.
        QTest::newRow("empty address") << QString() << 10 << 3 << "";
        QTest::newRow("malformed address") << "http://[127.0.0.1" << 10 << 3 << "";
        QTest::newRow("not http") << "ftp://127.0.0.1/x" << 10 << 1 << "";
    }
    void failsWithReason()
    {
        QFETCH(QString, url);
        QFETCH(int, timeout);
        QFETCH(int, code);
        QFETCH(QString, info);
        Inet inet;
        StateLog log(inet);
        inet.setRequestTimeout(timeout);
        inet.Execute(url, QStringLiteral("GET  C:\\quillox.htm"));
        QVERIFY(log.states.isEmpty());
        // Longer than the usual wait because the two /huge rows allow the request 30 seconds.
        QVERIFY(log.waitForEnd(60000));
        QCOMPARE(log.states, fullSequence(Inet::Error));
        QCOMPARE(log.code, code);
        QVERIFY2(log.info.contains(info) && !log.info.isEmpty(), qPrintable(log.info));
        QCOMPARE(inet.GetChunk(8192), QString());
    }

    // No time-out given is a long one, never none: a server that trickles its page
    // cannot hold a request without end. Here it stands for one second.
    void unsetTimeoutEndsATricklingRequest_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::newRow("0") << 0;
        QTest::newRow("-1") << -1;
        QTest::newRow("-32768") << -32768;
    }
    void unsetTimeoutEndsATricklingRequest()
    {
        QFETCH(int, timeout);
        Inet inet;
        StateLog log(inet);
        // Shortens the time-out that stands in when none is given, so that the test need not wait
        // for the real one.
        inet.setUnsetTimeoutForTests(1);
        inet.setRequestTimeout(timeout);
        // 60 parts, 500 ms apart, take about 30 seconds, longer than waitForEnd() allows. Data
        // keeps arriving, so a limit on silence alone would not end this request.
        inet.Execute(m_server.url("/slow?ms=500&parts=60"));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::Error));
        QCOMPARE(log.code, int(CURLE_OPERATION_TIMEDOUT));
        QCOMPARE(log.info, QStringLiteral("Request timed out after 1 seconds"));
        // The getter returns the value as it was set, not the time-out used in its place.
        QCOMPARE(inet.requestTimeout(), timeout);
    }

    // A name that cannot be looked up fails like any other request. The look-up runs
    // in a loopback-only network namespace, so no query leaves the machine: the test
    // runs itself again there.
    void nameLookupFails()
    {
        // This branch runs in the copy started below. The variable tells the copy to do the
        // look-up itself and not to start yet another one.
        if (qEnvironmentVariableIsSet("QUILLOX_IN_LOOPBACK_NAMESPACE")) {
            Inet inet;
            StateLog log(inet);
            inet.setRequestTimeout(10);
            // Names under .invalid are reserved and never resolve.
            inet.Execute(QStringLiteral("http://partner.invalid/links.html"));
            QVERIFY(log.waitForEnd(30000));
            QCOMPARE(log.states, fullSequence(Inet::Error));
            QCOMPARE(log.code, int(CURLE_COULDNT_RESOLVE_HOST));
            return;
        }
        QProcess probe;
        // Tries the namespace with a command that does nothing. Where the system does not permit
        // it the test is skipped, not failed.
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("true")});
        if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("no network namespace may be made here");
        QProcess self;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLOX_IN_LOOPBACK_NAMESPACE"), QStringLiteral("1"));
        self.setProcessEnvironment(env);
        self.setProcessChannelMode(QProcess::MergedChannels);
        // The test program's path comes after the script and so becomes $0, and the function name
        // makes it run this one test. The loopback device of a new namespace is down; it must be
        // brought up first because initTestCase() starts the server there.
        self.start(QStringLiteral("unshare"),
                   {QStringLiteral("-n"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("ip link set lo up && exec \"$0\" nameLookupFails"),
                    QCoreApplication::applicationFilePath()});
        QVERIFY(self.waitForFinished(60000));
        const QByteArray output = self.readAll();
        // The exit code is not enough, since a skipped test also ends with 0. The PASS line shows
        // that the look-up was really tried.
        QVERIFY2(self.exitCode() == 0 && output.contains("PASS   : TestInet::nameLookupFails()"),
                 output.constData());
    }

    // Two unrelated certificates are made: the server uses the first, and a client told to trust
    // the second must refuse it. With the right one the same server delivers its page, so the
    // refusal is due to the certificate and not to the connection.
    void https()
    {
        QTemporaryDir dir;
        QString cert, key;
        QVERIFY(LocalHttpServer::makeTestCertificate(dir.path(), &cert, &key));
        LocalHttpServer tls(cert, key);
        QVERIFY2(tls.start(), qPrintable(tls.error()));

        // A certificate the client does not trust is a failed request, not a page.
        QTemporaryDir otherDir;
        QString otherCert, otherKey;
        QVERIFY(LocalHttpServer::makeTestCertificate(otherDir.path(), &otherCert, &otherKey));
        Inet untrusting;
        StateLog refused(untrusting);
        untrusting.setCaFileForTests(otherCert);
        untrusting.Execute(tls.url("/page"));
        QVERIFY(refused.waitForEnd());
        QCOMPARE(refused.states, fullSequence(Inet::Error));
        QCOMPARE(refused.code, int(CURLE_PEER_FAILED_VERIFICATION));

        Inet inet;
        StateLog log(inet);
        inet.setCaFileForTests(cert);
        inet.Execute(tls.url("/gzip"));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QCOMPARE(log.chunks.join(QString()), QStringLiteral("gzip ") + pageText);
    }

    // HTTP/2 answers carry no reason phrase; the failure still says what happened.
    void http2StatusWithoutReason()
    {
        // Looks in /usr/sbin and nowhere else, which is the path started further down.
        if (QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")}).isEmpty())
            QSKIP("nginx is not installed");
        QTemporaryDir dir;
        QString cert, key;
        QVERIFY(LocalHttpServer::makeTestCertificate(dir.path(), &cert, &key));
        QDir(dir.path()).mkdir(QStringLiteral("www"));
        QFile page(dir.filePath(QStringLiteral("www/page.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(pageText.toUtf8());
        page.close();
        // Nothing listens on this port at the moment, so nginx can take it.
        const int port = LocalHttpServer::refusedPort();
        // With no daemon and no master process, nginx is the single process that QProcess started,
        // and killing that one ends it. The pid file and the temporary paths point into the test's
        // own directory, so no rights to the system's directories are needed.
        const QString config
            = QStringLiteral("daemon off; master_process off; pid %1/nginx.pid; error_log stderr;\n"
                             "events {}\n"
                             "http {\n access_log off;\n"
                             " client_body_temp_path %1/t1; proxy_temp_path %1/t2; fastcgi_temp_path %1/t3;\n"
                             " uwsgi_temp_path %1/t4; scgi_temp_path %1/t5;\n"
                             " server {\n  listen 127.0.0.1:%2 ssl http2;\n"
                             "  ssl_certificate %3; ssl_certificate_key %4;\n  root %1/www;\n"
                             "  log_not_found off;\n  location = /busy { return 429; }\n }\n}\n")
                  .arg(dir.path())
                  .arg(port)
                  .arg(cert, key);
        QFile configFile(dir.filePath(QStringLiteral("nginx.conf")));
        QVERIFY(configFile.open(QIODevice::WriteOnly));
        configFile.write(config.toUtf8());
        configFile.close();
        QProcess nginx;
        nginx.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        nginx.start(QStringLiteral("/usr/sbin/nginx"),
                    {QStringLiteral("-p"), dir.path(), QStringLiteral("-c"), configFile.fileName(),
                     QStringLiteral("-e"), QStringLiteral("stderr")});
        QVERIFY(nginx.waitForStarted());
        // A started process may not be listening yet, so this tries to connect until the port
        // accepts or 10 seconds have passed.
        const bool listening = QTest::qWaitFor(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, quint16(port));
                return probe.waitForConnected(100);
            },
            10000);
        // Must stand before the check of listening: a failing QVERIFY2 returns from the function,
        // and the guard then still stops nginx.
        auto stop = qScopeGuard([&] {
            nginx.kill();
            nginx.waitForFinished();
        });
        QVERIFY2(listening, "nginx did not come up");

        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(port);
        const QList<std::pair<QString, std::pair<int, QString>>> failures
            = {{QStringLiteral("/missing.html"), {404, QStringLiteral("Not Found")}},
               {QStringLiteral("/busy"), {429, QStringLiteral("Too Many Requests")}}};
        Inet inet;
        StateLog log(inet);
        inet.setCaFileForTests(cert);
        for (const auto &[path, expected] : failures) {
            // Without this, waitForEnd() would see the end of the previous request and return at
            // once.
            log.states.clear();
            inet.Execute(base + path);
            QVERIFY(log.waitForEnd());
            QCOMPARE(log.states, fullSequence(Inet::Error));
            QCOMPARE(log.code, expected.first);
            QCOMPARE(log.info, expected.second);
        }
        log.states.clear();
        inet.Execute(base + QStringLiteral("/page.html"));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QCOMPARE(log.chunks.join(QString()), pageText);
    }

    // Tests give names their addresses themselves; no look-up leaves the machine.
    void resolvesNamesGivenByTests()
    {
        Inet inet;
        StateLog log(inet);
        // The entry has libcurl's form host:port:address and holds for that port alone, which is
        // why the server's port appears both here and in the address.
        inet.setResolveForTests(
            {QByteArray("partner.test:") + QByteArray::number(m_server.port()) + ":127.0.0.1"});
        inet.Execute(QStringLiteral("http://partner.test:%1/headers").arg(m_server.port()));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QVERIFY(log.chunks.join(QString()).contains(QStringLiteral("Host: partner.test:")));
    }

    void tellsWhoItIs()
    {
        Inet inet;
        StateLog log(inet);
        inet.Execute(m_server.url("/headers"));
        QVERIFY(log.waitForEnd());
        const QString headers = log.chunks.join(QString());
        // The /headers page returns the request's headers as its text. The version is joined to
        // the literal when compiling, so the test follows a version change by itself.
        QVERIFY2(headers.contains(QStringLiteral("User-Agent: Quillox/" QUILLOX_VERSION_TEXT)),
                 qPrintable(headers));
        QVERIFY2(headers.contains(QStringLiteral("gzip")), qPrintable(headers));
    }

    // A reused connection skips the look-up and connect; the states still come in full.
    void reusesConnections()
    {
        Inet inet;
        StateLog log(inet);
        inet.Execute(m_server.url("/peer"));
        QVERIFY(log.waitForEnd());
        // The /peer page tells the client's port. The same port in the second answer means the
        // same connection was used again.
        const QString firstPort = log.chunks.join(QString());
        log.states.clear();
        log.chunks.clear();
        inet.Execute(m_server.url("/peer"));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QCOMPARE(log.chunks.join(QString()), firstPort);
    }

    void cancelsOnce_data()
    {
        QTest::addColumn<int>("cancelAfterState");
        QTest::newRow("before any state") << 0;
        QTest::newRow("while receiving") << int(Inet::ReceivingResponse);
    }
    void cancelsOnce()
    {
        QFETCH(int, cancelAfterState);
        Inet inet;
        StateLog log(inet);
        // 30 parts, 200 ms apart, take about 6 seconds, so the request is still running when it is
        // cancelled.
        inet.Execute(m_server.url("/slow?ms=200&parts=30"));
        if (cancelAfterState > 0)
            QVERIFY(log.waitForState(cancelAfterState));
        // In the row with 0 no event loop has run since Execute(), so this list is empty and the
        // 11 will be the sole state.
        const QList<int> before = log.states;
        inet.Cancel();
        QCOMPARE(log.states, before); // the 11 comes as an event of its own
        QVERIFY(log.waitForEnd());
        QTest::qWait(800); // room for any stale state to arrive
        // Cancelling adds the 11 and nothing else: the steps not yet reached are not filled in,
        // unlike with a request that fails by itself.
        QCOMPARE(log.states, before + QList<int>{Inet::Error});
        QCOMPARE(log.code, 0);
        QCOMPARE(log.info, QStringLiteral("Request cancelled"));
        inet.Cancel(); // nothing runs any more
        QTest::qWait(200);
        QCOMPARE(log.states.count(Inet::Error), 1);
    }

    void cancelAfterCompletionChangesNothing()
    {
        Inet inet;
        QList<int> states;
        // A plain list in place of StateLog, which would read the page at once. Here the page must
        // still be readable after Cancel().
        connect(&inet, &Inet::StateChanged, this, [&](int s) { states << s; });
        inet.Execute(m_server.url("/big?size=20000"));
        QVERIFY(QTest::qWaitFor([&] { return states.contains(Inet::ResponseCompleted); }, waitMs));
        inet.Cancel();
        QTest::qWait(200);
        QCOMPARE(states, fullSequence(Inet::ResponseCompleted));
        QString page;
        for (QString chunk = inet.GetChunk(8192); !chunk.isEmpty(); chunk = inet.GetChunk(8192))
            page += chunk;
        QCOMPARE(page, LocalHttpServer::bigPattern(20000));
    }

    void executeSupersedes_data()
    {
        QTest::addColumn<int>("supersedeAfterState");
        QTest::newRow("at once") << 0;
        QTest::newRow("while receiving") << int(Inet::ReceivingResponse);
    }
    void executeSupersedes()
    {
        QFETCH(int, supersedeAfterState);
        Inet inet;
        StateLog log(inet);
        inet.Execute(m_server.url("/slow?ms=200&parts=30"));
        if (supersedeAfterState > 0)
            QVERIFY(log.waitForState(supersedeAfterState));
        // No events are handled between this line and Execute(), so no late state of the first
        // request can slip into the cleared list. What follows must be one full sequence, without
        // an 11 for the superseded request.
        log.states.clear();
        inet.Execute(m_server.url("/page"));
        QVERIFY(log.waitForEnd());
        QTest::qWait(500);
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QCOMPARE(log.chunks.join(QString()), pageText);
    }

    // A handler that starts the next request (a run advancing) sees nothing more of
    // the request that just ended.
    void executeFromTheEndHandler()
    {
        Inet inet;
        QList<int> states;
        int started = 0;
        connect(&inet, &Inet::StateChanged, this, [&](int s) {
            states << s;
            // The counter lets the first end start a request and no later one; otherwise each end
            // would start the next without stopping.
            if (s >= Inet::Error && started++ == 0)
                inet.Execute(m_server.url("/page"));
        });
        inet.Execute(m_server.url("/status/404"));
        // Two full sequences of 11 states make 22.
        QVERIFY(QTest::qWaitFor([&] { return states.count() >= 22; }, waitMs));
        QTest::qWait(300);
        QCOMPARE(states, fullSequence(Inet::Error) + fullSequence(Inet::ResponseCompleted));
    }

    // A download started ahead is taken over by the Execute() of its address, ended or
    // still running: one request in all, and the full sequence raised after Execute().
    void takesOverADownloadAhead_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("waitForTheEnd");
        // The query is there to give each row a request count of its own.
        QTest::newRow("ended before Execute") << "/page?ahead=ended" << true;
        QTest::newRow("still running") << "/page?ms=400&ahead=running" << false;
    }
    void takesOverADownloadAhead()
    {
        QFETCH(QString, path);
        QFETCH(bool, waitForTheEnd);
        Inet inet;
        StateLog log(inet);
        inet.setRequestTimeout(10);
        inet.fetchAhead(m_server.url(path));
        // The count rises when the request reaches the server, which says nothing about the
        // answer. The first row therefore waits a little longer for the page to come in.
        QTRY_COMPARE(m_server.requestCount(path), 1);
        if (waitForTheEnd)
            QTest::qWait(300);
        QVERIFY(log.states.isEmpty()); // held back until the run gets there
        inet.Execute(m_server.url(path));
        QVERIFY(log.states.isEmpty());
        QVERIFY(log.waitForEnd());
        QTest::qWait(200);
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QCOMPARE(log.chunks.join(QString()), pageText);
        QCOMPARE(inet.responseCode(), 200);
        // Still one request, so Execute() used the download ahead and did not ask again.
        QCOMPARE(m_server.requestCount(path), 1);
    }

    // A download ahead that is not taken over is dropped without a state; the address
    // is then fetched anew.
    void dropsADownloadAhead_data()
    {
        QTest::addColumn<QString>("dropBy");
        QTest::newRow("another address") << "another";
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("another timeout") << "timeout";
    }
    void dropsADownloadAhead()
    {
        QFETCH(QString, dropBy);
        const QString path = QStringLiteral("/page?dropped=") + dropBy;
        Inet inet;
        StateLog log(inet);
        inet.setRequestTimeout(10);
        inet.fetchAhead(m_server.url(path));
        QTRY_COMPARE(m_server.requestCount(path), 1);
        if (dropBy == QLatin1String("another")) {
            inet.Execute(m_server.url(QStringLiteral("/big?size=300")));
            QVERIFY(log.waitForEnd());
            QCOMPARE(log.chunks.join(QString()), LocalHttpServer::bigPattern(300));
        } else if (dropBy == QLatin1String("cancel")) {
            inet.Cancel();
        } else {
            // The download was started with the time-out of 10 seconds, and a change to 20 is
            // enough to drop it.
            inet.setRequestTimeout(20);
        }
        QTest::qWait(200);
        const QList<int> before = log.states;
        // Only the row with another address called Execute(), so it is the one that has states.
        // Cancel() on a download ahead raises none, because no request of the caller was running.
        QCOMPARE(before.isEmpty(), dropBy != QLatin1String("another"));
        log.states.clear();
        log.chunks.clear();
        inet.Execute(m_server.url(path));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QCOMPARE(log.chunks.join(QString()), pageText);
        // One request for the dropped download and one for the new fetch.
        QCOMPARE(m_server.requestCount(path), 2);
    }

    // A page that came ahead longer ago than it stays fresh is fetched anew; the pages
    // asked for after it still wait to be taken over.
    void fetchesAStalePageAnew()
    {
        Inet inet;
        StateLog log(inet);
        const QString stale = m_server.url(QStringLiteral("/page?stale=1"));
        const QString later
            = m_server.url(QStringLiteral("/page?wait=%1&stale=2").arg(Inet::aheadFreshMs + 1500));
        inet.fetchAhead(stale);
        inet.fetchAhead(later);
        QTRY_COMPARE(m_server.requestCount(QStringLiteral("/page?stale=1")), 1);
        // Lets the first page grow older than aheadFreshMs, so Execute() must ask for it a second
        // time.
        QTest::qWait(Inet::aheadFreshMs + 300);
        inet.Execute(stale);
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.chunks.join(QString()), pageText);
        QCOMPARE(m_server.requestCount(QStringLiteral("/page?stale=1")), 2);
        log.clear();
        inet.Execute(later);
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QCOMPARE(log.chunks.join(QString()), pageText);
        // The server counts by path and query, so scheme and host are taken off the address. One
        // request means that fetching the first page anew did not drop this one.
        QCOMPARE(m_server.requestCount(QUrl(later).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority)), 1);
    }

    // Pages that came ahead are kept whole until their turn: while they hold more than
    // the limit, the next download ahead is not started; taking one over makes room.
    void holdsBackAheadsWhilePagesWait()
    {
        Inet inet;
        StateLog log(inet);
        // The first page has 20000 characters, twice this limit, so it blocks the next download by
        // itself as soon as it has come in.
        inet.setHeldAheadLimitForTests(10000);
        const QString big = QStringLiteral("/big?size=20000&held=1");
        const QString next = QStringLiteral("/page?held=2");
        inet.fetchAhead(m_server.url(big));
        QTRY_COMPARE(m_server.requestCount(big), 1);
        QTest::qWait(300); // room for it to come
        inet.fetchAhead(m_server.url(next));
        QTest::qWait(300);
        QCOMPARE(m_server.requestCount(next), 0);
        inet.Execute(m_server.url(big));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.chunks.join(QString()), LocalHttpServer::bigPattern(20000));
        // No call asks for this page again. The download held back starts by itself once the first
        // page is taken over.
        QTRY_COMPARE(m_server.requestCount(next), 1);
        log.clear();
        inet.Execute(m_server.url(next));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QCOMPARE(m_server.requestCount(next), 1);
    }

    // Two partners may share a page: each asks for it once, each takes one download.
    void sharedPageAheadForEachAsker()
    {
        Inet inet;
        StateLog log(inet);
        const QString path = QStringLiteral("/page?twins=1");
        inet.fetchAhead(m_server.url(path));
        inet.fetchAhead(m_server.url(path));
        // Equal addresses are not merged: both go out, and each Execute() in the loop uses up one
        // of them.
        QTRY_COMPARE(m_server.requestCount(path), 2);
        for (int twin = 0; twin < 2; ++twin) {
            log.clear();
            inet.Execute(m_server.url(path));
            QVERIFY(log.waitForEnd());
            QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
            QCOMPARE(log.chunks.join(QString()), pageText);
        }
        QCOMPARE(m_server.requestCount(path), 2);
    }

    // At most two connections to a host: a third page of it waits, while a page of
    // another host asked for after it goes out; taken over, the waiting page goes first
    // and still raises every state. No host ever had more than two connections open.
    void waitsForABusyHost()
    {
        Inet inet;
        StateLog log(inet);
        m_server.connections(true);
        // The /hang pages do not answer, so these two keep their connections to the first host
        // busy for as long as the test needs.
        const QString busy1 = QStringLiteral("/hang?busy=1");
        const QString busy2 = QStringLiteral("/hang?busy=2");
        const QString waiting = QStringLiteral("/page?busy=3");
        const QString other = QStringLiteral("/page?busy=4");
        inet.fetchAhead(m_server.hostUrl(0, busy1));
        inet.fetchAhead(m_server.hostUrl(0, busy2));
        inet.fetchAhead(m_server.hostUrl(0, waiting));
        inet.fetchAhead(m_server.hostUrl(1, other));
        // This page was asked for last and still goes out, so a download waiting for its host does
        // not hold up those behind it.
        QTRY_COMPARE(m_server.requestCount(other), 1);
        QTRY_COMPARE(m_server.requestCount(busy1), 1);
        QTRY_COMPARE(m_server.requestCount(busy2), 1);
        QTest::qWait(300);
        QCOMPARE(m_server.requestCount(waiting), 0);
        QCOMPARE(m_server.connections().value(QStringLiteral("127.0.0.2")).most, 2);

        // The two before it are passed over: dropped, they make room.
        inet.Execute(m_server.hostUrl(0, waiting));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QCOMPARE(log.chunks.join(QString()), pageText);
        log.clear();
        inet.Execute(m_server.hostUrl(1, other));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QCOMPARE(m_server.requestCount(other), 1);
        QCOMPARE(m_server.requestCount(waiting), 1);
        QCOMPARE(m_server.mostConnectionsToOneHost(), 2);
    }

    // No more pages in flight than the jobs allow: the next waits, whatever host.
    void keepsToTheJobs()
    {
        Inet inet;
        StateLog log(inet);
        // The three pages go to three hosts, so the limit for one host cannot be what holds back
        // the third. The page started by Execute() takes one of the two places, just like a
        // download ahead.
        inet.setTransferLimits(2, 2);
        QCOMPARE(inet.aheadLimit(), 2);
        const QString first = QStringLiteral("/hang?jobs=1");
        const QString second = QStringLiteral("/hang?jobs=2");
        const QString third = QStringLiteral("/page?jobs=3");
        inet.Execute(m_server.hostUrl(0, first));
        inet.fetchAhead(m_server.hostUrl(1, second));
        inet.fetchAhead(m_server.hostUrl(2, third));
        QTRY_COMPARE(m_server.requestCount(first), 1);
        QTRY_COMPARE(m_server.requestCount(second), 1);
        // A site's robots.txt takes no page's place: it goes out while both are taken.
        RobotsCache robots;
        // The site is under m_server too, so its robots.txt comes from the same local server.
        // knownRules() turns true once the rules have arrived, which must happen while the two
        // pages still hang.
        const QUrl site(m_server.url(QStringLiteral("/page?jobs=4")));
        robots.prefetch(site);
        RobotsRules rules;
        QTRY_VERIFY(robots.knownRules(site, &rules));
        QCOMPARE(robots.fetchCount(), 1);
        QCOMPARE(m_server.requestCount(third), 0);
        // The hanging request has already raised some of its states. The new Execute() supersedes
        // it and passes over the second page, which frees the places the third was waiting for.
        log.states.clear();
        inet.Execute(m_server.hostUrl(2, third));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QCOMPARE(m_server.requestCount(third), 1);
    }

    // A failed download ahead brings its failure when taken over, as a fetch would.
    void takesOverAFailureAhead()
    {
        Inet inet;
        StateLog log(inet);
        const QString path = QStringLiteral("/status/404?ahead=1");
        inet.fetchAhead(m_server.url(path));
        QTRY_COMPARE(m_server.requestCount(path), 1);
        QTest::qWait(200);
        inet.Execute(m_server.url(path));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::Error));
        QCOMPARE(log.code, 404);
        QCOMPARE(log.info, QStringLiteral("Not Found"));
        // The failure is kept and handed over; the address is not tried a second time.
        QCOMPARE(m_server.requestCount(path), 1);
    }

    void openUrlWithNothingRunning()
    {
        Inet inet;
        StateLog log(inet);
        const std::optional<QString> page = inet.OpenURL(m_server.url("/redirect/2"));
        QVERIFY(page.has_value());
        QCOMPARE(*page, pageText);
        // A failure gives an empty optional, which differs from a page without text. The reason is
        // then read from the Inet, as after an Error state.
        const std::optional<QString> missing = inet.OpenURL(m_server.url("/status/404"));
        QVERIFY(!missing.has_value());
        QCOMPARE(inet.responseCode(), 404);
        QCOMPARE(inet.responseInfo(), QStringLiteral("Not Found"));
        QTest::qWait(100);
        QVERIFY(log.states.isEmpty()); // a synchronous download raises no states
    }

    void openUrlBesideExecute()
    {
        Inet inet;
        StateLog log(inet);
        const QString address = m_server.url("/page");
        inet.Execute(address);
        // Three answers are told apart while a request runs: for the same address a value that is
        // empty, for another address no value, and the page itself only once nothing runs.
        const std::optional<QString> same = inet.OpenURL(address);
        QVERIFY(same.has_value());
        QVERIFY(same->isEmpty());
        QVERIFY(!inet.OpenURL(m_server.url("/big")).has_value());
        // Neither call raised a state of the running request, which then goes on to its end
        // undisturbed.
        QVERIFY(log.states.isEmpty());
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.states, fullSequence(Inet::ResponseCompleted));
        QCOMPARE(log.chunks.join(QString()), pageText);
        // Once the request has ended, OpenURL downloads again.
        QCOMPARE(inet.OpenURL(address).value_or(QString()), pageText);
    }

    // While OpenURL waits, timers and repaints go on, typing waits, closing goes through.
    void openUrlHoldsOnlyUserInput()
    {
        Inet inet;
        EventCounter window;
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            // Posts one key press and one close event on the first tick, that is, while OpenURL()
            // is waiting.
            if (ticks++ == 0) {
                QCoreApplication::postEvent(&window,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
                QCoreApplication::postEvent(&window, new QEvent(QEvent::Close));
            }
        });
        timer.start(50);
        // Six parts, 100 ms apart, keep OpenURL() waiting for about 600 ms, enough for several
        // ticks of the 50 ms timer.
        const std::optional<QString> page = inet.OpenURL(m_server.url("/slow?ms=100&parts=6"));
        // Taken right after the return, before any other event loop runs, so the counts show what
        // was delivered during the wait. The key press comes later, in QTRY_COMPARE.
        const int keysDuringWait = window.keys;
        const int closesDuringWait = window.closes;
        timer.stop();
        QVERIFY(page.has_value());
        QCOMPARE(*page, LocalHttpServer::bigPattern(6000));
        QVERIFY(ticks > 3);
        QCOMPARE(keysDuringWait, 0);
        QCOMPARE(closesDuringWait, 1);
        QTRY_COMPARE(window.keys, 1); // handed over once the download is done
    }

    void cancelEndsOpenUrl()
    {
        Inet inet;
        // The timer can fire because OpenURL() handles events while it waits. Cancel() thus
        // arrives from inside the call it ends.
        QTimer::singleShot(300, &inet, [&] { inet.Cancel(); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!inet.OpenURL(m_server.url("/hang")).has_value());
        // The page never comes, so returning this early shows that Cancel() ended the wait.
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(inet.responseInfo(), QStringLiteral("Request cancelled"));
    }

private:
    // Stands in for a window: counts the key and close events that reach it and passes every event
    // on to QObject. It needs no Q_OBJECT, as it has neither signals nor slots.
    class EventCounter : public QObject
    {
    public:
        int keys = 0;
        int closes = 0;

    protected:
        bool event(QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++keys;
            if (event->type() == QEvent::Close)
                ++closes;
            return QObject::event(event);
        }
    };

    // Shared by all tests of the class, so its request counts add up over the run.
    LocalHttpServer m_server;
};

QTEST_MAIN(TestInet)
#include "test_inet.moc"
