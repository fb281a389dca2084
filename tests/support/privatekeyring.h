#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A D-Bus session of this test process alone, with its own gnome-keyring holding an
// unlocked default collection, in a scratch folder. The desktop's own keyring is never
// touched. Create it before the QApplication, which connects to the session bus at
// once: it points DBUS_SESSION_BUS_ADDRESS at the private bus.
class PrivateKeyring
{
public:
    PrivateKeyring();
    ~PrivateKeyring();

    // Waits, the first time, until the keyring answers (needs the QApplication).
    bool isRunning();
    QString error() const { return m_error; } // why it could not be started

    // Locks the default collection, as a screen lock or a timeout does, and unlocks it
    // with its password, as the user does at the desktop's prompt.
    bool lockDefaultCollection();
    bool unlockDefaultCollection();
    // What the store holds for a service and key, read with secret-tool (not through
    // the program); empty when nothing is stored.
    std::optional<QString> lookup(const QString &service, const QString &key) const;
    bool store(const QString &service, const QString &key, const QString &secret) const;

private:
    QProcessEnvironment scratchEnvironment() const;
    QString start();
    QString waitUntilReady();

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_error;
    bool m_checked = false;
};
