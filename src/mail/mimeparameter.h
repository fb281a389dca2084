#pragma once

#include <QList>
#include <QString>

// One parameter of a MIME header field, e.g. name="C:\Files\links.zip". The mail
// component quotes and encodes the value, so any file name is safe in it.
struct MimeParameter
{
    QString name;
    QString value;
    bool operator==(const MimeParameter &) const = default;
};
using MimeParameters = QList<MimeParameter>;
