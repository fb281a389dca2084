/*
 * Follows the POP password between quillox.ini, the settings in memory and a private keyring, by
 * loading and saving through the settings code and then looking into the file and the keyring
 * directly. A clear-text password reaches the keyring through a save, so the tests load first and
 * save next. Resetting the settings in memory before another load leaves the keyring as the one
 * place the password can come from. The keyring is created in main() and lent to the test object
 * by reference, so it has to outlive the tests.
 */
#include "base/appfolder.h"
#include "ui/selectalllineedit.h"
#include "settings/appsettings.h"
#include "settings/frmoptions.h"
#include "settings/passwordstore.h"
#include "settings/settingsio.h"
#include "appfixture.h"
#include "privatekeyring.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Has to equal the service name that the password store files its entries under, or the lookups
// here find nothing.
const QString service = QStringLiteral("Quillox POP password");

// Twelve values, each ended by CR LF, with the password third. An empty password leaves the third
// line in place but blank, which is also how a saved file looks once the password has moved out.
QByteArray settingsWithPassword(const QByteArray &password)
{
    return "pop.example.invalid\r\nuser\r\n" + password
        + "\r\n127.0.0.1\r\nme@example.com\r\nMe\r\n 60 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
}

// Counts lines from 1. Splitting at LF leaves the CR on each line, and chopped(1) takes it off, so
// a blank line "\r" becomes empty. The line asked for must exist, as chopped(1) needs at least one
// byte.
QByteArray lineOf(const QByteArray &file, int number)
{
    return file.split('\n').value(number - 1).chopped(1);
}

}

// The POP password in a real gnome-keyring on a D-Bus session of this process alone.
class TestPasswordStore : public QObject
{
    Q_OBJECT
public:
    explicit TestPasswordStore(PrivateKeyring &keyring)
        : m_keyring(keyring)
    { }

private slots:
    // Runs before each test. Skipping here skips the test itself, so a machine without a usable
    // keyring reports skips and not failures.
    void init()
    {
        if (!m_keyring.isRunning())
            QSKIP(qPrintable("no private D-Bus session with a keyring: " + m_keyring.error()));
    }

    void clearTextPasswordMovesToTheStore()
    {
        AppFixture app;
        ScriptedDialogs dialogs;
        app.writeFile("quillox.ini", settingsWithPassword("s3cret pw"));
        QCOMPARE(LoadSettings(nullptr, {}), LoadSettingsOutcome::Loaded);
        QCOMPARE(appSettings().popPassword, QStringLiteral("s3cret pw"));
        // Loading alone moves nothing: the password is in memory now, but the keyring gets it with
        // the next save.
        QVERIFY(m_keyring.lookup(service, PasswordStore::entryKey()) == std::nullopt);

        QVERIFY(saveSettingsTellingFailure(nullptr, {std::nullopt, true}));
        QCOMPARE(lineOf(app.readFile("quillox.ini"), 3), QByteArray());
        QCOMPARE(m_keyring.lookup(service, PasswordStore::entryKey()),
                 std::optional<QString>(QStringLiteral("s3cret pw")));

        // Forgets the copy in memory. The file no longer has the password either, so the next load
        // must get it from the keyring.
        resetAppSettings();
        QCOMPARE(LoadSettings(nullptr, {}), LoadSettingsOutcome::Loaded);
        QCOMPARE(appSettings().popPassword, QStringLiteral("s3cret pw"));
        QCOMPARE(dialogs.messages(), QStringList());
    }

    void eachApplicationFolderHasItsOwnEntry()
    {
        AppFixture first;
        ScriptedDialogs dialogs;
        first.writeFile("quillox.ini", settingsWithPassword("first"));
        QCOMPARE(LoadSettings(nullptr, {}), LoadSettingsOutcome::Loaded);
        QVERIFY(saveSettingsTellingFailure(nullptr, {std::nullopt, true}));

        AppFixture second;
        second.writeFile("quillox.ini", settingsWithPassword(""));
        QCOMPARE(LoadSettings(nullptr, {}), LoadSettingsOutcome::Loaded);
        QCOMPARE(appSettings().popPassword, QString()); // nothing stored for this folder

        // Back to the first folder with the second one's entry still empty. The service name is
        // the same for both, so it is the entry key that must differ by folder.
        setAppFolder(first.folder());
        resetAppSettings();
        QCOMPARE(LoadSettings(nullptr, {}), LoadSettingsOutcome::Loaded);
        QCOMPARE(appSettings().popPassword, QStringLiteral("first"));
        QCOMPARE(dialogs.messages(), QStringList());
    }

    // A keyring locked at startup reads as "not found"; the save that follows (the
    // keyring unlocked meanwhile) must not replace the stored password with an empty one,
    // while a password the user types does replace it.
    void lockedKeyringNeverWipesTheStoredPassword()
    {
        AppFixture app;
        ScriptedDialogs dialogs;
        app.writeFile("quillox.ini", settingsWithPassword("stored one"));
        QCOMPARE(LoadSettings(nullptr, {}), LoadSettingsOutcome::Loaded);
        // Puts the password into the keyring while it is unlocked, so that there is something to
        // lose later.
        QVERIFY(saveSettingsTellingFailure(nullptr, {std::nullopt, true}));
        resetAppSettings();

        QVERIFY(m_keyring.lockDefaultCollection());
        // A locked keyring does not make the load fail. It ends with an empty password and one
        // message.
        QCOMPARE(LoadSettings(nullptr, {}), LoadSettingsOutcome::Loaded);
        QCOMPARE(appSettings().popPassword, QString());
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY2(dialogs.messages().constFirst().contains("password store is locked"),
                 qPrintable(dialogs.messages().constFirst()));

        QVERIFY(m_keyring.unlockDefaultCollection());
        frmOptions *options = frmOptions::open(nullptr);
        // OK is clicked with the password box untouched. Its emptiness comes from the failed read
        // and not from the user, so it must not count as a new password.
        QTest::mouseClick(options->cmdOK, Qt::LeftButton);
        QCOMPARE(lineOf(app.readFile("quillox.ini"), 3), QByteArray());
        QCOMPARE(m_keyring.lookup(service, PasswordStore::entryKey()),
                 std::optional<QString>(QStringLiteral("stored one")));

        options = frmOptions::open(nullptr);
        // The account boxes are on the first tab, which has to be in front before the password box
        // can take the focus.
        options->SSTab1->setCurrentIndex(0);
        options->PopPassword->setFocus();
        // Real key presses, which QLineEdit reports as an edit by the user. Text set by program
        // would not be reported that way.
        QTest::keyClicks(options->PopPassword, "typed one");
        QTest::mouseClick(options->cmdApply, Qt::LeftButton);
        QCOMPARE(m_keyring.lookup(service, PasswordStore::entryKey()),
                 std::optional<QString>(QStringLiteral("typed one")));
        // Still the one message from the locked load: neither save had anything to complain about.
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(!app.readFile("quillox.ini").contains("typed one"));
    }

private:
    PrivateKeyring &m_keyring;
};

int main(int argc, char *argv[])
{
    // Created before the application object and so destroyed after it and after the test, which
    // keeps the reference in the test valid throughout.
    PrivateKeyring keyring;
    QApplication app(argc, argv);
    TestPasswordStore test(keyring);
    return QTest::qExec(&test, argc, argv);
}

#include "test_passwordstore.moc"
