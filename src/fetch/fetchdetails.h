#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QPair>
#include <QString>

// What a request brought besides the page: where it ended after redirects, and the
// final response's status, header fields, size and time. The check history records it
// and the link analysis reads the headers (X-Robots-Tag, Link, Refresh).
struct FetchDetails
{
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    int httpStatus = 0; // 0 when no response came
    QString finalUrl;
    int redirects = 0;
    qint64 bytes = 0; // of the body as received
    qint64 milliseconds = 0;
    Headers headers; // of the final response, in order

    // Every value of the named field, its name's letter case ignored.
    QByteArrayList header(const QByteArray &name) const
    {
        QByteArrayList values;
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                values.append(value);
        }
        return values;
    }
};
