#pragma once

#include <QString>

// The POP password in the desktop's secret store (the Secret Service through
// QtKeychain). Each application folder has its own entry, so two installs never share
// one. The calls wait for the store's answer before they return.
namespace PasswordStore {

enum class Status {
    Ok,          // read or written
    NotFound,    // the store is open and holds no password for this folder
    Locked,      // the keyring is locked: nothing can be read or written
    Unavailable, // no store can be reached, or it refused the request
};

struct Read
{
    Status status = Status::Unavailable;
    QString password;
};

// An unlock prompt on the desktop waits for the user: a read gives up only after a
// long time, or after waitMs (a program without windows cannot wait for a prompt).
inline constexpr int desktopWaitMs = 120000;
Read readPassword(int waitMs = desktopWaitMs);
Status writePassword(const QString &password);

// The entry's name in the store: the application folder.
QString entryKey();

}
