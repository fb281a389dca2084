/*
 * Checks three functions of the code match: one that trims blanks, one that upper-cases without
 * changing length, and the search built for finding a code in a page. The first part is tables of
 * rows, each fed by a _data function to the test of the same name. The last test instead makes
 * random pages and uses upperSameLength() with a plain indexOf() as the reference for findCode().
 * That reference holds only if upperSameLength() keeps every position, so when both kinds of test
 * fail, look at the upper-casing rows first.
 */
#include "fetch/codematch.h"

#include <QRandomGenerator>
#include <QTest>

// The code check: letter case ignored, everything else exact, and the position found
// must be the position in the page as received.
class TestCodeMatch : public QObject
{
    Q_OBJECT
private slots:
    // Only U+0020 counts as a blank here. Tabs, line breaks and no-break spaces are part of the
    // code and must survive, so a general trim such as QString::trimmed() would fail several of
    // these rows.
    void trimsBlanksOnly_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("blanks both ends") << QStringLiteral("  <a>x</a> ") << QStringLiteral("<a>x</a>");
        QTest::newRow("inner blanks stay") << QStringLiteral(" a  b ") << QStringLiteral("a  b");
        QTest::newRow("tab and line breaks stay")
            << QStringLiteral("\t<a>\r\n ") << QStringLiteral("\t<a>\r\n");
        // Trimming stops at the first character that is not a blank: the two blanks at the end go,
        // the line break before them stays.
        QTest::newRow("blanks after a line break") << QStringLiteral(" x\r\n  ") << QStringLiteral("x\r\n");
        QTest::newRow("no-break space stays")
            << QStringLiteral("\u00a0x\u00a0") << QStringLiteral("\u00a0x\u00a0");
        // The expected value is a null QString. QCOMPARE treats null and empty strings as equal,
        // so the row does not settle which of the two comes back.
        QTest::newRow("only blanks") << QStringLiteral("   ") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void trimsBlanksOnly()
    {
        QFETCH(QString, code);
        QFETCH(QString, trimmed);
        QCOMPARE(trimBlanks(code), trimmed);
    }

    // Each result must have as many UTF-16 units as its input, since a position in the upper-cased
    // text is used as a position in the page. Characters whose full upper case is longer therefore
    // stay as they are.
    void upperCaseKeepsLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");
        QTest::newRow("ascii") << QStringLiteral("<a Href=x>") << QStringLiteral("<A HREF=X>");
        // The last letter leaves Latin-1: ÿ is U+00FF and its upper case is U+0178, still one
        // unit.
        QTest::newRow("latin-1") << QStringLiteral("müller çà ÿ") << QStringLiteral("MÜLLER ÇÀ Ÿ");
        QTest::newRow("sharp s stays one character") << QStringLiteral("straße") << QStringLiteral("STRAßE");
        // The full upper case of this ligature is the two letters FI, which would move everything
        // behind it by one.
        QTest::newRow("ligature stays") << QStringLiteral("\ufb01x") << QStringLiteral("\ufb01X");
        QTest::newRow("dotless i") << QStringLiteral("ı") << QStringLiteral("I");
        QTest::newRow("dotted capital I stays") << QStringLiteral("İi") << QStringLiteral("İI");
        // Both forms of the letter take two units, so the pair can be replaced in place.
        // Upper-casing unit by unit would miss it, because half a pair has no case.
        QTest::newRow("surrogate pair") << QStringLiteral("\U00010428x") << QStringLiteral("\U00010400X");
        // Half a pair standing alone passes through unchanged and must not swallow the letter
        // after it, which is still upper-cased.
        QTest::newRow("lone surrogate") << QString(QChar(0xD801)) + u'a' << QString(QChar(0xD801)) + u'A';
    }
    void upperCaseKeepsLength()
    {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        QCOMPARE(upperSameLength(text), upper);
    }

    void findsCode_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("code");
        // The cell type must match the column type exactly, hence the qsizetype(...) around the
        // plain numbers in the rows.
        QTest::addColumn<qsizetype>("position");
        const QString link = QStringLiteral("<a href=\"http://ours/\">Ours</a>");
        const QString page = QStringLiteral("<html>\r\n") + link + QStringLiteral("\r\n</html>");
        // "<html>" is 6 characters and the line break 2, so the link starts at 8.
        QTest::newRow("exact") << page << link << qsizetype(8);
        QTest::newRow("other case") << page << link.toUpper() << qsizetype(8);
        QTest::newRow("trimmed blanks match")
            << page << trimBlanks(QStringLiteral("  ") + link + QStringLiteral(" ")) << qsizetype(8);
        QTest::newRow("inner blank must match") << page << QStringLiteral("<a  href") << qsizetype(-1);
        QTest::newRow("CR LF inside matches CR LF") << page << QStringLiteral("<html>\r\n<a") << qsizetype(0);
        QTest::newRow("LF alone does not match CR LF")
            << page << QStringLiteral("<html>\n<a") << qsizetype(-1);
        QTest::newRow("trailing line break present") << page << link + QStringLiteral("\r\n") << qsizetype(8);
        QTest::newRow("trailing line break absent")
            << QStringLiteral("<html>") + link + QStringLiteral("</html>") << link + QStringLiteral("\r\n")
            << qsizetype(-1);
        QTest::newRow("entity is not its character")
            << QStringLiteral("Tom &amp; Jerry") << QStringLiteral("Tom & Jerry") << qsizetype(-1);
        QTest::newRow("first of several") << QStringLiteral("xabxab") << QStringLiteral("AB") << qsizetype(1);
        // An empty code is found at 0 in a page that has text, yet the next row wants -1 when the
        // page is empty as well.
        QTest::newRow("empty code in a page") << page << QString() << qsizetype(0);
        QTest::newRow("empty code in an empty page") << QString() << QString() << qsizetype(-1);
        QTest::newRow("code in an empty page") << QString() << link << qsizetype(-1);
        QTest::newRow("code longer than page")
            << QStringLiteral("ab") << QStringLiteral("abc") << qsizetype(-1);
        // Upper-casing ß to SS would move everything after it by one.
        QTest::newRow("position after many sharp s")
            << QStringLiteral("ßßßß<a>Link</a>") << QStringLiteral("<A>link") << qsizetype(4);
        // With ß kept as one character it equals neither S nor SS, so a code spelt with SS is not
        // found.
        QTest::newRow("sharp s matches itself")
            << QStringLiteral("Straße 1") << QStringLiteral("STRASSE") << qsizetype(-1);
        QTest::newRow("sharp s in code")
            << QStringLiteral("x Straße") << QStringLiteral("STRAßE") << qsizetype(2);
        QTest::newRow("dotless i in page matches i")
            << QStringLiteral("lınk") << QStringLiteral("LINK") << qsizetype(0);
        // Positions count UTF-16 units: the emoji takes 2 and the blank 1, which gives 3.
        QTest::newRow("surrogate pairs")
            << QStringLiteral("\U0001F600 \U00010428ab") << QStringLiteral("\U00010400AB") << qsizetype(3);

        // Long pages: a code across 64K, a surrogate pair there, the first of two
        // matches far apart, a code longer than 64K.
        const qsizetype piece = 64 * 1024;
        // Three characters short of 64K, so in the next row "<a>" fills units 65533 to 65535 and
        // "Link" begins exactly at 65536.
        const QString filler(piece - 3, u'x');
        QTest::newRow("across 64K") << filler + QStringLiteral("<a>Link</a>") << QStringLiteral("<A>LINK</A>")
                                    << piece - 3;
        // The high half of the pair is unit 65535 and the low half 65536. Text cut between them
        // could not be upper-cased as a letter.
        QTest::newRow("surrogate pair across 64K")
            << QString(piece - 1, u'x') + QStringLiteral("\U00010428ab") << QStringLiteral("\U00010400AB")
            << piece - 1;
        // The code begins with the last x, at 65534, and goes on with the pair that lies across
        // the edge.
        QTest::newRow("upper case of a pair across 64K")
            << QString(piece - 1, u'x') + QStringLiteral("\U00010428\U00010428")
            << QStringLiteral("x\U00010400") << piece - 2;
        QTest::newRow("first of two far apart") << QString(piece / 2, u'x') + QStringLiteral("<a>")
                + QString(3 * piece, u'y') + QStringLiteral("<a>")
                                                << QStringLiteral("X<A>") << piece / 2 - 1;
        QTest::newRow("at the very end of a long page")
            << QString(5 * piece + 17, u'x') + QStringLiteral("<b>") << QStringLiteral("<B>")
            << 5 * piece + 17;
        const QString longCode = QString(piece, u'c') + QStringLiteral("<end>");
        QTest::newRow("code longer than 64K")
            << QStringLiteral("ab") + longCode.toUpper() + QStringLiteral("z") << longCode << qsizetype(2);
        // The page matches the first 65536 characters of the code at many places, but "<end>"
        // never follows.
        QTest::newRow("long code not there") << QString(3 * piece, u'c') << longCode << qsizetype(-1);
    }
    void findsCode()
    {
        QFETCH(QString, page);
        QFETCH(QString, code);
        QFETCH(qsizetype, position);
        QCOMPARE(findCode(page, code), position);
    }

    // The page is searched a piece at a time: wherever the code stands, across any
    // edge, the position is the one the whole page upper-cased at once gives, for the
    // first occurrence and for each one after it (searched from just after the last).
    void agreesWithTheWholePageUpperCased()
    {
        // A fixed seed gives the same pages on every run, so a failure can be repeated.
        QRandomGenerator random(17);
        const QList<QString> characters
            = {QStringLiteral("a"),          QStringLiteral("B"),      QStringLiteral("<"),
               QStringLiteral("\u00df"),     QStringLiteral("\u0131"), QStringLiteral("\U00010428"),
               QStringLiteral("\U00010400"), QString(QChar(0xD801)),   QStringLiteral("\r\n")};
        for (int round = 0; round < 60; ++round) {
            QString page;
            // Lengths go up to 89,999, so some pages pass 64K and others stay well below it. A
            // two-unit entry added last can take the page one unit over.
            const int length = random.bounded(1, 90'000);
            while (page.size() < length)
                page += characters.at(random.bounded(int(characters.size())));
            // A code of whole characters: a surrogate pair is not cut in two.
            qsizetype from = random.bounded(int(page.size()));
            qsizetype end = std::min<qsizetype>(page.size(), from + random.bounded(1, 40));
            if (from > 0 && page[from].isLowSurrogate() && page[from - 1].isHighSurrogate())
                --from;
            if (end < page.size() && page[end].isLowSurrogate() && page[end - 1].isHighSurrogate())
                ++end;
            QString code = page.mid(from, end - from);
            // Changes the case of single units at random. Halves of surrogate pairs have no case
            // and stay as they are, and upper-casing the code afterwards gives the same text
            // whichever way each letter went.
            for (QChar &c : code)
                c = random.bounded(2) ? c.toUpper() : c.toLower();
            const QString upperPage = upperSameLength(page);
            const QString upperCode = upperSameLength(code);
            qsizetype expected = upperPage.indexOf(upperCode);
            // The code was cut out at from, so it must be found, though an equal piece may stand
            // earlier.
            QVERIFY(expected >= 0 && expected <= from);
            QCOMPARE(findCode(page, code), expected);
            for (int next = 0; next < 5 && expected >= 0; ++next) {
                // Goes on 1 to 3 units after the last match rather than behind its end, so
                // overlapping matches count too.
                const qsizetype after = expected + 1 + random.bounded(3);
                // A start at or past the end of the page must give -1, and that also ends the
                // loop.
                expected = after < page.size() ? upperPage.indexOf(upperCode, after) : -1;
                QCOMPARE(findCode(page, code, after), expected);
            }
        }
    }
};

// Needs no window system: the tests run under a QCoreApplication. The moc output is included below
// because the Q_OBJECT class stands in a .cpp file.
QTEST_GUILESS_MAIN(TestCodeMatch)
#include "test_codematch.moc"
