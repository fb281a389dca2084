/*
 * Checks two rules for mail parts by tables of input and expected result: attachmentRule(), which
 * picks content type, encoding and disposition from a path and a chosen encoding, and
 * textPartEncoding(), which picks 7bit or quoted-printable from the bytes of a text. Both are
 * called directly, and the test creates no file behind the paths, so a row needs nothing but its
 * values. Parameter lists are flattened by params(), which lets one string column hold a whole
 * list.
 */
#include "mail/attachmentrule.h"

#include <QTest>

class TestAttachmentRule : public QObject
{
    Q_OBJECT

private slots:
    void byExtension_data();
    void byExtension();
    void textEncoding_data();
    void textEncoding();
};

namespace {
// Two entries come out as "a=1;b=2" in list order, and an empty list as an empty string, which the
// rows without content parameters expect.
QString params(const MimeParameters &list)
{
    QStringList out;
    for (const MimeParameter &p : list)
        out << p.name + QLatin1Char('=') + p.value;
    return out.join(QLatin1Char(';'));
}
}

void TestAttachmentRule::byExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("contentParameters");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("disposition");
    QTest::addColumn<bool>("bodyFromFile");

    // The name parameter carries the whole path, while the filename of the disposition is cut to
    // the last component.
    QTest::newRow("zip") << "/files/links.zip"
                         << "base64"
                         << "application/x-zip-compressed"
                         << "name=/files/links.zip"
                         << "base64"
                         << "attachment;filename=links.zip" << false;
    // The extension matches whatever its case, and the names keep the case they were given. The
    // chosen encoding passes through unchanged.
    QTest::newRow("zip, upper case, uu") << "/f/LINKS.ZIP"
                                         << "x-uuencode"
                                         << "application/x-zip-compressed"
                                         << "name=/f/LINKS.ZIP"
                                         << "x-uuencode"
                                         << "attachment;filename=LINKS.ZIP" << false;
    // Here the chosen encoding has no effect and the last column says that the body comes from the
    // file. The filename is the whole path, unlike in the zip rows.
    QTest::newRow("txt ignores the choice") << "/f/NOTES.TXT"
                                            << "mac-binhex40"
                                            << "text/plain"
                                            << "charset=us-ascii"
                                            << "7bit"
                                            << "inline;filename=/f/NOTES.TXT" << true;
    QTest::newRow("gif") << "/f/Logo.GIF"
                         << "base64"
                         << "image/gif"
                         << ""
                         << "base64"
                         << "inline;filename=Logo.GIF" << false;
    QTest::newRow("jpg") << "/f/Photo.JPG"
                         << "quoted-printable"
                         << "image/jpg"
                         << ""
                         << "quoted-printable"
                         << "inline;filename=Photo.JPG" << false;
    QTest::newRow("bmp") << "/f/a.bmp"
                         << "base64"
                         << "image/bmp"
                         << ""
                         << "base64"
                         << "inline;filename=a.bmp" << false;
    // Matching is on the exact extension, so jpeg falls through to the general type and is
    // attached instead of shown inline.
    QTest::newRow("jpeg is not jpg") << "/f/picture.jpeg"
                                     << "base64"
                                     << "application/octet-stream"
                                     << ""
                                     << "base64"
                                     << "attachment;filename=picture.jpeg" << false;
    QTest::newRow("tar.gz") << "/f/archive.tar.gz"
                            << "mac-binhex40"
                            << "application/octet-stream"
                            << ""
                            << "mac-binhex40"
                            << "attachment;filename=archive.tar.gz" << false;
    QTest::newRow("no extension") << "/f/README"
                                  << "base64"
                                  << "application/octet-stream"
                                  << ""
                                  << "base64"
                                  << "attachment;filename=README" << false;
    // Everything from the first dot counts: .old.zip is not .zip.
    QTest::newRow("first dot") << "/f/Report.old.ZIP"
                               << "base64"
                               << "application/octet-stream"
                               << ""
                               << "base64"
                               << "attachment;filename=Report.old.ZIP" << false;
    // A dot in a folder name gives the file no extension, so the row expects the same as the one
    // for a plain README.
    QTest::newRow("dot in folder only") << "/my.files/README"
                                        << "base64"
                                        << "application/octet-stream"
                                        << ""
                                        << "base64"
                                        << "attachment;filename=README" << false;
}

void TestAttachmentRule::byExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, chosen);
    const AttachmentRule rule = attachmentRule(path, chosen);
    // QTEST compares with the named column of the current row. The two halves of the type are
    // joined so that one column covers both.
    QTEST(rule.contentType + QLatin1Char('/') + rule.contentSubtype, "type");
    QTEST(params(rule.contentParameters), "contentParameters");
    QTEST(rule.transferEncoding, "encoding");
    QTEST(rule.dispositionType + QLatin1Char(';') + params(rule.dispositionParameters), "disposition");
    QTEST(rule.bodyFromFile, "bodyFromFile");
}

void TestAttachmentRule::textEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("plain lines") << QByteArray("one\r\ntwo\nthree") << "7bit";
    QTest::newRow("empty") << QByteArray() << "7bit";
    // The limit is 998 bytes without the line end: 998 letters plus CR LF, 1000 bytes in all,
    // still go as 7bit, and one letter more does not.
    QTest::newRow("line of 998") << QByteArray(998, 'a') + "\r\n"
                                 << "7bit";
    QTest::newRow("line of 999") << QByteArray(999, 'a') + "\r\n"
                                 << "quoted-printable";
    // The last line is measured too, even with no line end after it.
    QTest::newRow("last line too long") << "x\n" + QByteArray(999, 'a') << "quoted-printable";
    QTest::newRow("8-bit") << QByteArray("caf\xe9\r\n") << "quoted-printable";
    // The length is given because the literal would otherwise end at its NUL.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << "quoted-printable";
    // A CR directly before LF belongs to the line end, as in the first row; alone it forces the
    // encoding.
    QTest::newRow("bare CR") << QByteArray("a\rb") << "quoted-printable";
}

void TestAttachmentRule::textEncoding()
{
    QFETCH(QByteArray, bytes);
    QTEST(textPartEncoding(bytes), "encoding");
}

QTEST_GUILESS_MAIN(TestAttachmentRule)
#include "test_attachmentrule.moc"
