#pragma once

#include <QString>

// Tests of a read-only or full application folder mount a small file system over it.
// Mounting needs a mount namespace of the test's own, so that nothing outside sees the
// mount: the test function runs itself again inside one ("unshare -m"), as root.
//
//     if (PrivateMounts::runOutside("readOnlyFolder"))
//         return;                 // the inner run passed, failed or was skipped
//     ... the test, now free to mount ...
namespace PrivateMounts {

enum class Network {
    Shared,       // the machine's own
    LoopbackOnly, // a network namespace of its own with loopback alone: nothing leaves
};

// Outside a private mount namespace: runs this executable's test function there,
// reports its outcome as this function's (QFAIL or QSKIP from the caller's side is
// done here through QTest) and returns true. Inside: returns false.
bool runOutside(const char *function, Network network = Network::Shared);

// A tmpfs of the given size over folder; false with a reason on failure.
bool mountTmpfs(const QString &folder, qint64 bytes, QString *error);
// Makes the folder read-only in place (a read-only bind mount of itself).
bool makeReadOnly(const QString &folder, QString *error);
// Shows source's content at target (a file over a file), for this namespace only.
bool bindFile(const QString &source, const QString &target, QString *error);
// Removes the mount over folder again.
bool unmount(const QString &folder);

}
