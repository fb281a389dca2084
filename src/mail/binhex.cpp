/*
 * Turns a file into BinHex 4.0 text. encode() lays out a header, the data and an empty resource
 * fork, each followed by its own CRC, then compresses runs, maps the result to printable
 * characters and wraps it into lines between two colons. The order matters: the checksums cover
 * the plain bytes, and the run-length step has to see the whole stream, CRCs included, before it
 * is cut into six-bit groups.
 */
#include "mail/binhex.h"

namespace {

constexpr char marker = char(0x90);
constexpr int lineLength = 64;
const char alphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";

void appendBigEndian(QByteArray &out, quint32 value, int bytes)
{
    // Highest byte first, whatever the machine's byte order: 0x1234 in 2 bytes gives 0x12, 0x34.
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

void appendWithCrc(QByteArray &out, const QByteArray &block)
{
    out.append(block);
    appendBigEndian(out, BinHexEncoder::crc16(block), 2);
}

// A Macintosh file name: at most 63 bytes, printable ASCII (others become '_').
QByteArray macFileName(const QString &fileName)
{
    QByteArray name;
    // One byte comes out for each UTF-16 unit, so the name stays within 63 bytes and its length
    // fits the single length byte of the header. A colon is replaced because it separates folders
    // in a Macintosh path.
    for (QChar c : fileName.left(63))
        name.append(c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char(':') ? char(c.unicode())
                                                                                       : '_');
    return name.isEmpty() ? QByteArray("file") : name;
}

}

quint16 BinHexEncoder::crc16(const QByteArray &bytes)
{
    // Starts from 0 and takes the highest bit first, so an empty block has CRC 0. The single byte
    // 0x01 becomes 0x0100, is shifted to 0x8000 in seven rounds, and the eighth gives 0x1021.
    quint16 crc = 0;
    for (char byte : bytes) {
        crc ^= quint16(quint8(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QByteArray BinHexEncoder::runLengthEncode(const QByteArray &bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size();) {
        const char c = bytes.at(i);
        qsizetype run = 1;
        // The count has to fit one byte, so 300 equal bytes become a run of 255 and one of 45.
        while (i + run < bytes.size() && bytes.at(i + run) == c && run < 255)
            ++run;
        // The marker itself is written as marker + 0.
        const QByteArray literal = c == marker ? QByteArray("\x90\x00", 2) : QByteArray(1, c);
        // A run takes the literal, the marker and the total count, the first byte included: "aaaa"
        // becomes 'a', 0x90, 4. Two equal bytes are shorter written out.
        if (run >= 3) {
            out.append(literal);
            out.append(marker);
            out.append(char(run));
        } else {
            for (qsizetype k = 0; k < run; ++k)
                out.append(literal);
        }
        i += run;
    }
    return out;
}

QByteArray BinHexEncoder::sixBitEncode(const QByteArray &bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        const qsizetype left = bytes.size() - i;
        const quint32 group = (quint32(quint8(bytes.at(i))) << 16)
            | (left > 1 ? quint32(quint8(bytes.at(i + 1))) << 8 : 0)
            | (left > 2 ? quint32(quint8(bytes.at(i + 2))) : 0);
        // A short last group gets no padding characters: one byte left gives 2 characters, two
        // give 3, with the missing bits zero.
        const int chars = left >= 3 ? 4 : int(left) + 1;
        for (int k = 0; k < chars; ++k)
            out.append(alphabet[(group >> (18 - 6 * k)) & 0x3f]);
    }
    return out;
}

QByteArray BinHexEncoder::encode(const QString &fileName, const QByteArray &data)
{
    const QByteArray name = macFileName(fileName);
    QByteArray header;
    // The header is 20 bytes plus the name, so 28 for a name of 8, before its CRC.
    header.append(char(name.size()));
    header.append(name);
    header.append('\0');           // version
    header.append("????????", 8);  // file type and creator: unknown
    appendBigEndian(header, 0, 2); // Finder flags
    appendBigEndian(header, quint32(data.size()), 4);
    appendBigEndian(header, 0, 4); // resource fork length

    QByteArray stream;
    appendWithCrc(stream, header);
    appendWithCrc(stream, data);
    appendWithCrc(stream, QByteArray()); // the empty resource fork

    const QByteArray text = ':' + sixBitEncode(runLengthEncode(stream)) + ':';
    QByteArray out("(This file must be converted with BinHex 4.0)\n\n");
    // The colons count towards the line length: the first full line holds ':' and 63 encoded
    // characters.
    for (qsizetype i = 0; i < text.size(); i += lineLength)
        out.append(text.mid(i, lineLength)).append('\n');
    return out;
}
