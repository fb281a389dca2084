/*
 * Checks decodeLocalText() on bytes that are valid UTF-8 and on bytes that are not, which must be
 * read as Windows-1252.
 */
#include "base/textfile.h"

#include <QTest>

// Text files of the old platform are Windows-1252; ours are UTF-8.
class TestTextFile : public QObject
{
    Q_OBJECT
private slots:
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("page\r\n") << QStringLiteral("page\r\n");
        QTest::newRow("utf8") << QByteArray("M\xc3\xbcller") << QStringLiteral("Müller");
        // A lone 0xFC is not valid UTF-8, so this needs the Windows-1252 reading.
        QTest::newRow("cp1252 umlaut") << QByteArray("M\xfcller") << QStringLiteral("Müller");
        // In Latin-1 these bytes are control characters, so the row tells the two encodings apart.
        QTest::newRow("cp1252 euro and quotes") << QByteArray("\x80 \x93q\x94") << QStringLiteral("€ “q”");
    }
    void decodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeLocalText(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestTextFile)
#include "test_textfile.moc"
