#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of the case folder's quillox.ini (tests/settings/<name>/quillox.ini).
inline QByteArray settingsFixture(const QString &name)
{
    QFile file(QStringLiteral(SETTINGS_FIXTURES "/%1/quillox.ini").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no settings fixture %s", qPrintable(name));
    return file.readAll();
}
