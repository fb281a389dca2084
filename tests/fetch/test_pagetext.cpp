/*
 * Checks how decodePageText() picks an encoding from a page's raw bytes and its Content-Type
 * value. One table lists hand-written byte sequences. A second is generated from combinations of
 * mark, header and meta tag, with each page encoded by pageBytes() and expected back unchanged.
 * Both tables run through the body of decodes(), so they must offer the same three columns. A last
 * test checks that a meta tag far into the page is ignored.
 */
#include "fetch/pagetext.h"

#include <QStringEncoder>
#include <QTest>

namespace {

// One setting of a single source of encoding information; the generated table crosses three arrays
// of these. A filled label with an empty encoding means declared but not usable, so the next
// source decides.
struct Choice
{
    const char *name;
    QByteArray label;    // as the page declares it; empty: not declared
    QByteArray encoding; // what a browser reads for it here; empty: nothing
};

// A page in the encoding given, with its byte-order mark when it has one.
QByteArray pageBytes(const QString &text, const QByteArray &encoding, const QByteArray &mark)
{
    // The encoder writes no byte-order mark by default, which is why the mark is put in front by
    // hand.
    QStringEncoder encoder(encoding.constData());
    return mark + QByteArray(encoder(text));
}

}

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
        // The bytes 0x80, 0x93 and 0x94 are control codes in true ISO-8859-1 but the euro sign and
        // curly quotes in windows-1252, so this row tells the two apart.
        QTest::newRow("iso-8859-1 read as windows-1252")
            << QByteArray("\x80 \x93q\x94") << QByteArray("text/html;charset=ISO-8859-1")
            << QStringLiteral("€ “q”");
        // A lone 0xE9 is malformed UTF-8, so reading it as é shows that the header was followed
        // and not the tag.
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
        // 0xE9 followed by "t" cannot be UTF-8, so the guess falls back to windows-1252, where
        // 0x80 is the euro sign.
        QTest::newRow("undeclared not utf-8")
            << QByteArray("\xe9t\xe9 \x80") << QByteArray() << QStringLiteral("été €");
        QTest::newRow("unknown charset falls back")
            << QByteArray("\xe9t\xe9") << QByteArray("text/html; charset=x-no-such-thing")
            << QStringLiteral("été");
        QTest::newRow("other known charset")
            << QByteArray("\xbf") << QByteArray("text/plain; charset=iso-8859-5") << QStringLiteral("П");
        // The length is given because the literal contains NUL bytes, at which the constructor
        // would otherwise stop. Without a mark, utf-16 is read as little-endian: FC 00 becomes
        // U+00FC.
        QTest::newRow("utf-16 header without a mark")
            << QByteArray("M\0\xfc\0", 4) << QByteArray("text/html; charset=utf-16")
            << QStringLiteral("M\u00fc");
        // Bytes from 0x80 up map into the private use area at U+F780 plus the offset from 0x80, so
        // 0xFF gives U+F7FF; ASCII stays as it is.
        QTest::newRow("x-user-defined header")
            << QByteArray("a\x80\xff") << QByteArray("text/html; charset=x-user-defined")
            << QStringLiteral("a\uf780\uf7ff");
        QTest::newRow("x-user-defined meta reads as windows-1252")
            << QByteArray("<meta charset=x-user-defined>\x93") << QByteArray()
            << QStringLiteral("<meta charset=x-user-defined>\u201c");
        // Such a label turns the whole non-empty page into a single U+FFFD, whatever its bytes
        // say.
        QTest::newRow("replacement label")
            << QByteArray("<a>code</a>") << QByteArray("text/html; charset=iso-2022-kr")
            << QStringLiteral("\ufffd");
        // Blanks inside the quotes and letter case must not matter: 0xBF is U+041F in ISO-8859-5
        // but an inverted question mark in windows-1252.
        QTest::newRow("label with blanks and capitals")
            << QByteArray("\xbf") << QByteArray("text/html; charset=\" ISO_8859-5 \"")
            << QStringLiteral("\u041f");
        QTest::newRow("only a mark") << QByteArray("\xff\xfe") << QByteArray() << QString();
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

    // The HTML standard's order: a byte-order mark, then the header's charset, then the
    // <meta> tag (where UTF-16 means UTF-8), then the bytes themselves; labels that no
    // browser knows count as no declaration. Each page is written in the encoding that
    // order picks and must read back as it was written.
    void followsTheStandardsOrder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        // Here the label holds the raw bytes of the mark, not a charset name; pageBytes() puts
        // them before the encoded text.
        const Choice marks[] = {{"no mark", {}, {}},
                                {"UTF-8 mark", "\xEF\xBB\xBF", "UTF-8"},
                                {"UTF-16LE mark", "\xFF\xFE", "UTF-16LE"},
                                {"UTF-16BE mark", "\xFE\xFF", "UTF-16BE"}};
        const Choice headers[] = {{"no header", {}, {}},
                                  {"header utf-8", "utf-8", "UTF-8"},
                                  {"header iso-8859-1", "iso-8859-1", "windows-1252"},
                                  {"header utf-16", "utf-16", "UTF-16LE"},
                                  {"header utf-16be", "UTF-16BE", "UTF-16BE"},
                                  {"header utf-32", "utf-32", {}},
                                  {"header unknown", "x-no-such-thing", {}}};
        const Choice metas[] = {{"no meta", {}, {}},
                                {"meta utf-8", "utf-8", "UTF-8"},
                                {"meta windows-1252", "windows-1252", "windows-1252"},
                                {"meta utf-16", "utf-16", "UTF-8"},
                                {"meta utf-7", "utf-7", {}}};
        // The ü and the curly quotes exist in all the encodings used here but as different bytes,
        // so a wrong pick changes the text.
        const QString body = QStringLiteral("</head><body>M\u00fcller \u201cq\u201d</body></html>");
        for (const Choice &mark : marks) {
            for (const Choice &header : headers) {
                for (const Choice &meta : metas) {
                    QString text = QStringLiteral("<html><head>");
                    if (!meta.label.isEmpty())
                        text += QStringLiteral("<meta charset=\"%1\">").arg(QString::fromLatin1(meta.label));
                    text += body;
                    // The first source with a usable encoding wins. With no mark, header utf-32
                    // and meta windows-1252, the first two are empty and the page is written in
                    // windows-1252.
                    QByteArray encoding = mark.encoding;
                    if (encoding.isEmpty())
                        encoding = header.encoding;
                    if (encoding.isEmpty())
                        encoding = meta.encoding;
                    if (encoding.isEmpty())
                        encoding = "UTF-8"; // undeclared and valid
                    const QByteArray contentType = header.label.isEmpty()
                        ? QByteArray("text/html")
                        : "text/html; charset=" + header.label;
                    // The expected text has no mark in it, so the decoder must also drop the mark
                    // it recognised.
                    QTest::addRow("%s, %s, %s", mark.name, header.name, meta.name)
                        << pageBytes(text, encoding, mark.label) << contentType << text;
                }
            }
        }
    }
    // QFETCH looks columns up by name in the running test's own table, so decodes() can be called
    // here directly.
    void followsTheStandardsOrder() { decodes(); }

    void metaOnlyNearTheTop()
    {
        // The 8000 blanks push the tag beyond the part that is searched. The closing 0xE9 is not
        // valid UTF-8, so it reads as é only if the tag was ignored and the windows-1252 fallback
        // applied.
        const QByteArray late = QByteArray(8000, ' ') + "<meta charset=utf-8>\xe9";
        QVERIFY(charsetOfMeta(late).isEmpty());
        QCOMPARE(decodePageText(late, QByteArray()).right(1), QStringLiteral("é"));
    }
};

QTEST_GUILESS_MAIN(TestPageText)
#include "test_pagetext.moc"
