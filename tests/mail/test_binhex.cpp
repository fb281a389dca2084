/*
 * Checks the BinHex 4.0 encoder stage by stage and then as a whole. Checksum, run-length step and
 * six-bit step are compared with fixed values, so a failure points at one stage. The output of
 * encode() is then judged in two ways: SmtpCheck::hexbin() has to give the input back, and the
 * lines have to follow the layout of the format.
 */
#include "mail/binhex.h"
#include "smtpcheck.h"

#include <QRandomGenerator>
#include <QTest>

class TestBinHex : public QObject
{
    Q_OBJECT

private slots:
    void crcOfKnownInputs();
    void runLengthEncoding_data();
    void runLengthEncoding();
    void sixBitGroups_data();
    void sixBitGroups();
    void hexbinDecodesToTheSameBytes_data();
    void hexbinDecodesToTheSameBytes();
    void linesAreSixtyFourCharacters();
};

void TestBinHex::crcOfKnownInputs()
{
    // 0x31C3 is the well-known check value for the polynomial 0x1021 with a start value of 0; the
    // empty input gives that start value back.
    QCOMPARE(BinHexEncoder::crc16("123456789"), quint16(0x31C3));
    QCOMPARE(BinHexEncoder::crc16(QByteArray()), quint16(0));
    QCOMPARE(BinHexEncoder::crc16(QByteArray("A")), quint16(0x58E5));
}

void TestBinHex::runLengthEncoding_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("no runs") << QByteArray("abc") << QByteArray("abc");
    // A repeat takes three bytes, so a run of two would grow and is left alone.
    QTest::newRow("pair kept") << QByteArray("aab") << QByteArray("aab");
    QTest::newRow("run of three") << QByteArray("aaab")
                                  << QByteArray("a\x90\x03"
                                                "b");
    // 0x90 announces a count, so a real 0x90 is written with the count 0 behind it. In the next
    // row the first marker is written that way, and 90 04 then repeats it to four in total.
    QTest::newRow("marker alone") << QByteArray("\x90") << QByteArray("\x90\x00", 2);
    QTest::newRow("run of markers") << QByteArray(4, char(0x90)) << QByteArray("\x90\x00\x90\x04", 4);
    // A count has to fit one byte: 300 is split into 255 and 45, which is 0x2d, and the letter is
    // written again for the second run.
    QTest::newRow("run over 255") << QByteArray(300, 'x')
                                  << QByteArray("x\x90\xff"
                                                "x\x90\x2d");
    QTest::newRow("zeros") << QByteArray(5, '\0') << QByteArray("\x00\x90\x05", 3);
}

void TestBinHex::runLengthEncoding()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(BinHexEncoder::runLengthEncode(input).toHex(' '), expected.toHex(' '));
}

void TestBinHex::sixBitGroups_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    // 0x000000 is "!!!!" and 0xffffff is "rrrr" in the BinHex alphabet.
    QTest::newRow("zeros") << QByteArray(3, '\0') << QByteArray("!!!!");
    QTest::newRow("ones") << QByteArray(3, char(0xff)) << QByteArray("rrrr");
    // Bits that are lacking are filled with zeros: FF gives 111111 and 110000, that is 63 and 48,
    // or r and `. No padding character follows.
    QTest::newRow("one byte") << QByteArray(1, char(0xff)) << QByteArray("r`");
    // Sixteen one bits leave 1111 for the third group, filled up to 111100, which is 60 and the
    // letter m.
    QTest::newRow("two bytes") << QByteArray(2, char(0xff)) << QByteArray("rrm");
}

void TestBinHex::sixBitGroups()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(BinHexEncoder::sixBitEncode(input), expected);
}

void TestBinHex::hexbinDecodesToTheSameBytes_data()
{
    QTest::addColumn<QByteArray>("data");
    QByteArray everyByte;
    for (int i = 0; i < 1024; ++i)
        everyByte.append(char(i & 0xff));
    QByteArray noise(20000, '\0');
    // The fixed seed gives the same noise in each run.
    QRandomGenerator generator(7);
    for (char &c : noise)
        c = char(generator.bounded(256));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("two bytes") << QByteArray("xy");
    QTest::newRow("markers and runs") << QByteArray("\x90\x90\x90\x90"
                                                    "aaaaaaa\x90"
                                                    "b\x90\x00\x90",
                                                    16);
    QTest::newRow("long run") << QByteArray(1000, '\0');
    QTest::newRow("every byte") << everyByte;
    QTest::newRow("noise") << noise;
}

void TestBinHex::hexbinDecodesToTheSameBytes()
{
    QFETCH(QByteArray, data);
    bool ok = false;
    const QByteArray decoded
        = SmtpCheck::hexbin(BinHexEncoder::encode(QStringLiteral("links.zip"), data), &ok);
    QVERIFY(ok);
    QCOMPARE(decoded.size(), data.size());
    QVERIFY(decoded == data);
}

void TestBinHex::linesAreSixtyFourCharacters()
{
    const QByteArray text
        = BinHexEncoder::encode(QStringLiteral("a.bin"), QByteArray(5000, 'q') + QByteArray(3000, '\x07'));
    QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.takeFirst(), QByteArray("(This file must be converted with BinHex 4.0)"));
    QCOMPARE(lines.takeFirst(), QByteArray());
    QCOMPARE(lines.takeLast(), QByteArray()); // the text ends with a line break
    QVERIFY(lines.size() > 2);
    QVERIFY(lines.first().startsWith(':'));
    QVERIFY(lines.last().endsWith(':'));
    // The last line is left out as it may be shorter. The colon that opens the first line counts
    // towards its 64 characters.
    for (int i = 0; i + 1 < lines.size(); ++i)
        QCOMPARE(lines.at(i).size(), 64);
    QVERIFY(lines.last().size() <= 64);
}

QTEST_GUILESS_MAIN(TestBinHex)
#include "test_binhex.moc"
