#pragma once

#include <QByteArray>
#include <QString>

// BinHex 4.0, the Macintosh attachment encoding ("mac-binhex40"): a header with the
// file name, the data fork and an empty resource fork, each closed by a CRC-16, run-length
// compressed with the 0x90 marker and written six bits per character in lines of 64.
class BinHexEncoder
{
public:
    // The whole encoded text, from the "(This file must be converted ...)" line to the
    // closing colon, with LF line ends.
    static QByteArray encode(const QString &fileName, const QByteArray &data);

    // The pieces, exposed because each has its own well-known results.
    static quint16 crc16(const QByteArray &bytes); // CRC-16/XMODEM
    static QByteArray runLengthEncode(const QByteArray &bytes);
    static QByteArray sixBitEncode(const QByteArray &bytes); // one line, no colons
};
