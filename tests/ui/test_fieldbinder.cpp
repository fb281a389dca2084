/*
 * Tests the binding between form boxes and the current row of a cursor against a real database.
 * Each test fills a fixture, builds a Form on it, changes a box or nothing at all, and then moves
 * the cursor, because leaving a row is when edits are stored. What was stored is read back from
 * the database, not from the boxes.
 */
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "store/openlinkdatabase.h"
#include "ui/exacttextedit.h"
#include "ui/fieldbinder.h"
#include "appfixture.h"
#include "quilloxtest.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Bound boxes show the current row exactly and store only what the user changed.
class TestFieldBinder : public QuilloxTest
{
    Q_OBJECT

    struct Form
    {
        // The binder is built with the cursor's address, so the cursor is declared first; members
        // are destroyed in reverse order, and the binder goes before the cursor and the boxes.
        Cursor cursor;
        QLabel page;
        QLineEdit email;
        ExactTextEdit code;
        FieldBinder binder{&cursor};

        explicit Form(const AppFixture &app)
        {
            // Binding comes before reread(), and the tests look at the boxes straight after
            // construction without a refresh of their own.
            binder.bind(&page, QStringLiteral("page"));
            binder.bind(&email, QStringLiteral("email"));
            binder.bind(&code, QStringLiteral("code"));
            cursor.setDatabase(app.databasePath());
            cursor.setQuery(QString::fromLatin1(Queries::allLinks));
            cursor.reread();
        }
    };

    // Takes row as a position from 0 in rowid order. A null value comes back as an empty string,
    // so this can't tell the two apart.
    static QString column(const AppFixture &app, const QString &name, int row)
    {
        return app.rows(QStringLiteral("select %1 from links order by rowid").arg(name))
            .value(row)
            .value(name)
            .toString();
    }

private slots:
    void exactTextSurvivesBrowsing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("crlf") << QStringLiteral("<a>\r\nlink</a>\r\n");
        QTest::newRow("lone lf") << QStringLiteral("<a>\nlink</a>");
        QTest::newRow("lone cr") << QStringLiteral("<a>\rlink</a>");
        QTest::newRow("markup") << QStringLiteral("<b>bold</b>");
    }
    void exactTextSurvivesBrowsing()
    {
        QFETCH(QString, code);
        AppFixture app;
        app.addPartner({{"page", "<b>a</b>"}, {"code", code}});
        app.addPartner({{"page", "b"}, {"code", "second"}});
        Form form(app);
        QCOMPARE(form.code.exactText(), code);
        QCOMPARE(form.page.text(), QStringLiteral("<b>a</b>"));
        QCOMPARE(form.page.textFormat(), Qt::PlainText);
        // Going to the second row and back gives the binder the chance to store the first one and
        // then fills the boxes from it again.
        form.cursor.moveNext();
        form.cursor.moveFirst();
        QCOMPARE(column(app, "code", 0), code); // never rewritten by browsing
        QCOMPARE(form.code.exactText(), code);
    }

    void typedTextIsStoredWhenLeaving()
    {
        AppFixture app;
        app.addPartners(2);
        Form form(app);
        form.code.setFocus();
        form.code.selectAll();
        QTest::keyClicks(&form.code, "line1");
        QTest::keyClick(&form.code, Qt::Key_Return);
        QTest::keyClicks(&form.code, "line2");
        form.cursor.moveNext();
        // Return puts a single line break into the box, yet the row gets CR LF. The second row's
        // code is compared next, to show that the edit went to the row being left and not to the
        // one arrived at.
        QCOMPARE(column(app, "code", 0), QStringLiteral("line1\r\nline2"));
        QCOMPARE(column(app, "code", 1), QStringLiteral("<a href=\"http://our.example/\">Our site</a>"));
        QVERIFY(!form.binder.hasEdits());
    }

    void lengthLimitDoesNotStoreCutText()
    {
        AppFixture app;
        app.addPartner({{"page", "a"}, {"email", "a-very-long-address@example.com"}});
        app.addPartner({{"page", "b"}});
        Form form(app);
        form.email.setMaxLength(5);
        // Refilling under the limit leaves "a-ver" in the box, which differs from the row although
        // nobody typed. Leaving the row must not take that difference for an edit.
        form.binder.refresh();
        QCOMPARE(form.email.text(), QStringLiteral("a-ver"));
        form.cursor.moveNext();
        QCOMPARE(column(app, "email", 0), QStringLiteral("a-very-long-address@example.com"));
    }

    void newRowWithoutTypingStoresNothing()
    {
        AppFixture app;
        app.addPartners(1);
        Form form(app);
        // A new row that is left without an edit is never inserted, so the count stays at 1.
        form.cursor.addNew();
        form.cursor.moveFirst();
        QCOMPARE(app.rows("select count(*) as n from links").value(0).value("n").toString(),
                 QStringLiteral("1"));
        form.cursor.addNew();
        // fill() counts as an edit even though no key is pressed, so this time the new row is
        // stored, at position 1.
        form.binder.fill(&form.email, QStringLiteral("new@example.com"));
        form.cursor.moveFirst();
        QCOMPARE(column(app, "email", 1), QStringLiteral("new@example.com"));
        // The raw value is compared here because column() would hide the difference: a box nobody
        // touched leaves a null, not an empty text.
        QCOMPARE(app.rows("select page from links order by rowid").value(1).value("page"), QVariant());
    }
};

QTEST_MAIN(TestFieldBinder)
#include "test_fieldbinder.moc"
