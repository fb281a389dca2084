/*
 * Feeds stored messages to the reader's parsing functions and compares the results with tables of
 * expected values. Each table-driven slot takes its rows from the _data slot of the same name;
 * parts() stands alone. The tests share no state: each one reads its raw bytes anew through
 * fixture(). The last pair joins the others' subjects, handing a parsed message and its bounce
 * report to markFor along with a set of partner addresses.
 */
#include "reader/bounce.h"
#include "reader/mailmessage.h"
#include "reader/partnermarks.h"

#include <QFile>
#include <QTest>

// What the reader makes of a message: its header and text, its parts and their
// offered names, whether it is a bounce, and to which partner it is tied.
class TestMailContent : public QObject
{
    Q_OBJECT

private slots:
    void display_data();
    void display();
    void parts();
    void offeredNames_data();
    void offeredNames();
    void bounces_data();
    void bounces();
    void partnerMarks_data();
    void partnerMarks();
};

namespace {

// A file that cannot be opened gives an empty array and no failure here; it shows only in what the
// caller then compares. QUILLOX_READER_MESSAGES has to be a string literal, since it is joined to
// "/" at compile time.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(QUILLOX_READER_MESSAGES "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Newline and tab are the two control characters let through. A carriage return counts as a
// control character, so text for display must have bare LF line ends.
bool hasControlCharacters(const QString &text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            return true;
    }
    return false;
}

}

void TestMailContent::display_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fromName");
    QTest::addColumn<QString>("subject");
    // Each fragment in "shown" must occur somewhere in the text, and none in "notShown" may; the
    // text as a whole is not compared.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");
    QTest::addColumn<bool>("malformed");
    // The dot that opens the second line must still be there in the displayed text.
    QTest::newRow("plain") << "plain.eml"
                           << "Anna Example"
                           << "Our links page"
                           << QStringList{"the link is back on our page.\n.A line that starts with a dot"}
                           << QStringList{} << false;
    // Script, style and tags must leave no trace, and a link's target follows its words in angle
    // brackets. The search is case sensitive, so forbidding "Offers" does not clash with the
    // wanted "Spring offers".
    QTest::newRow("HTML only") << "html-only.eml"
                               << ""
                               << "Spring offers"
                               << QStringList{"Spring offers", "Café tables at half price.\nOnly this week.",
                                              "See the sale <http://shop.example.com/sale>"}
                               << QStringList{"document.location", "color: red", "tracker", "<p>", "Offers"}
                               << false;
    QTest::newRow("alternative shows the plain part")
        << "multipart-attachments.eml"
        << "Bo Partner"
        << "Banner and code" << QStringList{"Our banner is attached, with the code we put up."}
        << QStringList{"<b>", "<p>"} << false;
    // QTest reads char literals in a row as UTF-8, so this source has to stay UTF-8 for the
    // umlauts to match.
    QTest::newRow("non-ASCII headers and text")
        << "non-ascii-headers.eml"
        << "Jörg Müller"
        << "Grüße aus Köln" << QStringList{"Der Link ist wieder da. Schönen Gruß!"} << QStringList{} << false;
    QTest::newRow("delivery report shown as text")
        << "dsn-ours.eml"
        << "Mail Delivery System"
        << "Undelivered Mail Returned to Sender"
        << QStringList{"could not\nbe delivered", "Final-Recipient: rfc822; Gone.Partner@Old-Host.example"}
        << QStringList{} << false;
    QTest::newRow("malformed: raw text")
        << "malformed.eml"
        << ""
        << "" << QStringList{"This is no mail at all", "with a second line"} << QStringList{} << true;
}

void TestMailContent::display()
{
    QFETCH(QString, file);
    const MailMessage message = readMailMessage(fixture(file));
    QTEST(message.fromName, "fromName");
    QTEST(message.subject, "subject");
    QTEST(message.malformed, "malformed");
    QFETCH(QStringList, shown);
    for (const QString &text : shown)
        QVERIFY2(message.text.contains(text), qPrintable(message.text));
    QFETCH(QStringList, notShown);
    for (const QString &text : notShown)
        QVERIFY2(!message.text.contains(text), qPrintable(text));
    QVERIFY(!hasControlCharacters(message.text));
    QVERIFY(!hasControlCharacters(message.header));
    // message.subject is the decoded subject, so the header text must show it decoded as well. A
    // malformed message is left out because its subject is empty.
    if (!message.malformed)
        QVERIFY(message.header.contains(QLatin1String("Subject: ") + message.subject));
}

void TestMailContent::parts()
{
    const QByteArray raw = fixture(QStringLiteral("multipart-attachments.eml"));
    const MailMessage message = readMailMessage(raw);
    // An index into message.parts is also the index mailPartContent takes: 0 to 4 here.
    QCOMPARE(message.parts.size(), 5);
    QCOMPARE(message.parts.at(0).type, QStringLiteral("text/plain"));
    QCOMPARE(message.parts.at(1).type, QStringLiteral("text/html"));
    QCOMPARE(message.parts.at(2).type, QStringLiteral("image/png"));
    // The name is kept as the sender wrote it, path and all. Making it fit for a file name is the
    // work of offeredPartName.
    QCOMPARE(message.parts.at(2).name, QStringLiteral("../../banner.png"));
    // The size is that of the decoded content, as the four bytes read from part 4 below confirm.
    QCOMPARE(message.parts.at(4).size, qint64(4));
    const QByteArray png = mailPartContent(raw, 2);
    QCOMPARE(png.size(), message.parts.at(2).size);
    QVERIFY(png.startsWith("\x89PNG"));
    // The length is given because the content starts with a NUL byte; without it the expected
    // array would be empty.
    QCOMPARE(mailPartContent(raw, 4), QByteArray("\x00\x01\x02\x03", 4));
    // One past the last part and a negative index both give empty content.
    QVERIFY(mailPartContent(raw, 5).isEmpty());
    QVERIFY(mailPartContent(raw, -1).isEmpty());
    QVERIFY(readMailMessage(fixture(QStringLiteral("malformed.eml"))).parts.isEmpty());
}

void TestMailContent::offeredNames_data()
{
    QTest::addColumn<QString>("name");
    // The index matters only when nothing usable is left of the name: the offer is then "part-"
    // and index + 1.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("offered");
    QTest::newRow("plain name") << "banner.png" << 0 << "banner.png";
    QTest::newRow("relative path") << "../../banner.png" << 2 << "banner.png";
    // A backslash separates folders just as a slash does, which leaves ".code.txt"; then the
    // leading dot goes.
    QTest::newRow("backslashes") << "..\\..\\.code.txt" << 3 << "code.txt";
    // Stripping the leading dots leaves nothing, so index 4 gives "part-5".
    QTest::newRow("only dots") << "...." << 4 << "part-5";
    QTest::newRow("empty") << "" << 0 << "part-1";
    QTest::newRow("ends in a slash") << "folder/" << 1 << "part-2";
    QTest::newRow("control characters") << QString::fromUtf8("re\x01port\x1b.pdf\n") << 0 << "report.pdf";
    QTest::newRow("hidden file") << "/etc/.profile" << 0 << "profile";
}

void TestMailContent::offeredNames()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QTEST(offeredPartName(name, index), "offered");
}

void TestMailContent::bounces_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("isBounce");
    QTest::addColumn<bool>("deliveryStatus");
    QTest::addColumn<QStringList>("failed");
    // couldBeOurs is true for ordinary mail too, so it says something only together with isBounce.
    QTest::addColumn<bool>("couldBeOurs");
    // The failed address keeps the case it has in the report; ignoring case is left to the partner
    // lookup.
    QTest::newRow("DSN of a notification")
        << "dsn-ours.eml" << true << true << QStringList{"Gone.Partner@Old-Host.example"} << true;
    QTest::newRow("DSN of other mail")
        << "dsn-not-ours.eml" << true << true << QStringList{"gone.partner@old-host.example"} << false;
    // A delay is a delivery status but no failure: isBounce stays false and no address is listed.
    QTest::newRow("DSN of a delay") << "dsn-delayed.eml" << false << true << QStringList{} << true;
    QTest::newRow("qmail failure notice")
        << "bounce-qmail.eml" << true << false << QStringList{"moved.partner@partner.example"} << true;
    QTest::newRow("Exim returning message")
        << "bounce-exim.eml" << true << false << QStringList{"closed.site@exim.example"} << true;
    QTest::newRow("a partner's reply") << "reply-partner.eml" << false << false << QStringList{} << true;
    QTest::newRow("ordinary mail") << "multipart-attachments.eml" << false << false << QStringList{} << true;
    QTest::newRow("malformed") << "malformed.eml" << false << false << QStringList{} << true;
}

void TestMailContent::bounces()
{
    QFETCH(QString, file);
    const BounceReport report = recogniseBounce(fixture(file));
    QTEST(report.isBounce, "isBounce");
    QTEST(report.deliveryStatus, "deliveryStatus");
    QTEST(report.failedAddresses, "failed");
    QTEST(report.couldBeOurs(), "couldBeOurs");
    QFETCH(bool, isBounce);
    if (isBounce) {
        // Only bounces need to be read whole when the list is built.
        const QByteArray raw = fixture(file);
        // Passes the header alone: indexOf finds the first blank line and + 2 keeps both newlines.
        // This needs fixtures with bare LF line ends.
        QVERIFY(mayBeBounce(raw.left(raw.indexOf("\n\n") + 2)));
    }
}

void TestMailContent::partnerMarks_data()
{
    QTest::addColumn<QString>("file");
    // Marks are held as int, so QTest can compare and print them without knowing the enum.
    QTest::addColumn<int>("mark");
    QTest::addColumn<QList<qint64>>("partners");
    QTest::newRow("bounce: every partner with the address")
        << "dsn-ours.eml" << int(MailMark::Bounce) << QList<qint64>{1, 3};
    // The failed address is that of partners 1 and 3, yet no mark is set, because couldBeOurs is
    // false for this report.
    QTest::newRow("bounce of other mail") << "dsn-not-ours.eml" << int(MailMark::None) << QList<qint64>{};
    QTest::newRow("non-standard bounce") << "bounce-qmail.eml" << int(MailMark::Bounce) << QList<qint64>{4};
    QTest::newRow("reply, case and display name ignored")
        << "reply-partner.eml" << int(MailMark::Reply) << QList<qint64>{2};
    QTest::newRow("stranger") << "plain.eml" << int(MailMark::None) << QList<qint64>{};
}

void TestMailContent::partnerMarks()
{
    // Each partner writes the address field differently: bare, with a display name, as the second
    // of a list split by semicolons, and with spaces around it. Partners 1 and 3 share one address
    // but for its case, so the bounce must name both.
    PartnerAddresses partners;
    partners.add(1, QStringLiteral("gone.partner@old-host.example"));
    partners.add(2, QStringLiteral("Carla <carla@partner.example.com>"));
    partners.add(3, QStringLiteral("other@example.com; GONE.PARTNER@old-host.example"));
    partners.add(4, QStringLiteral(" moved.partner@partner.example "));
    QFETCH(QString, file);
    const QByteArray raw = fixture(file);
    const PartnerMark mark = markFor(readMailMessage(raw), recogniseBounce(raw), partners);
    QTEST(int(mark.mark), "mark");
    QTEST(mark.partners, "partners");
}

// No widgets are used, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestMailContent)
#include "test_mailcontent.moc"
