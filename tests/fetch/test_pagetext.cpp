#include "fetch/pagetext.h"

#include <QTest>

class TestPageText : public QObject
{
    Q_OBJECT
private slots:
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        QTest::newRow("header utf-8") << QByteArray("M\xc3\xbcller") << QByteArray("text/html; charset=UTF-8")
                                      << QStringLiteral("Müller");
        QTest::newRow("header quoted charset")
            << QByteArray("M\xfcller") << QByteArray("text/html; charset=\"iso-8859-1\"")
            << QStringLiteral("Müller");
        QTest::newRow("iso-8859-1 read as windows-1252")
            << QByteArray("\x80 \x93q\x94") << QByteArray("text/html;charset=ISO-8859-1")
            << QStringLiteral("€ “q”");
        QTest::newRow("header wins over meta")
            << QByteArray("<meta charset=\"utf-8\">\xe9") << QByteArray("text/html; charset=windows-1252")
            << QStringLiteral("<meta charset=\"utf-8\">é");
        QTest::newRow("meta charset")
            << QByteArray("<html><head><META CHARSET=windows-1252></head>\xe9") << QByteArray("text/html")
            << QStringLiteral("<html><head><META CHARSET=windows-1252></head>é");
        QTest::newRow("meta http-equiv")
            << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\xc3\xa9")
            << QByteArray()
            << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">é");
        QTest::newRow("undeclared valid utf-8")
            << QByteArray("\xc3\xa9t\xc3\xa9") << QByteArray("text/html") << QStringLiteral("été");
        QTest::newRow("undeclared not utf-8")
            << QByteArray("\xe9t\xe9 \x80") << QByteArray() << QStringLiteral("été €");
        QTest::newRow("unknown charset falls back")
            << QByteArray("\xe9t\xe9") << QByteArray("text/html; charset=x-no-such-thing")
            << QStringLiteral("été");
        QTest::newRow("other known charset")
            << QByteArray("\xbf") << QByteArray("text/plain; charset=iso-8859-5") << QStringLiteral("П");
        QTest::newRow("NUL bytes kept") << QByteArray("a\0b\0c", 5) << QByteArray("text/plain")
                                        << QString(QStringLiteral("a") + QChar(0) + u'b' + QChar(0) + u'c');
    }
    void decodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        QCOMPARE(decodePageText(bytes, contentType), text);
    }

    void metaOnlyNearTheTop()
    {
        const QByteArray late = QByteArray(8000, ' ') + "<meta charset=utf-8>\xe9";
        QVERIFY(charsetOfMeta(late).isEmpty());
        QCOMPARE(decodePageText(late, QByteArray()).right(1), QStringLiteral("é"));
    }
};

QTEST_GUILESS_MAIN(TestPageText)
#include "test_pagetext.moc"
