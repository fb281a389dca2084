#include "settings/settingsfile.h"

#include "base/textfile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int textLines = 6;
constexpr int numberLines = 6;

// Files edited on another system may use LF or CR alone; a value never holds a line
// break, so every one of them ends a line.
QStringList splitLines(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // what follows the last line end is not a line
    return lines;
}

// Leading number of a text, as a number line is read: sign, digits, fraction.
std::optional<double> leadingNumber(const QString &text, bool wholeText)
{
    static const QRegularExpression prefix(QStringLiteral("^\\s*([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))"));
    static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))\\s*$"));
    const QRegularExpressionMatch match = (wholeText ? whole : prefix).match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    if (!ok)
        return std::numeric_limits<double>::infinity(); // too many digits
    return value;
}

std::optional<qint16> toInt16(double value)
{
    const double rounded = roundHalfToEven(value);
    if (!std::isfinite(rounded) || rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return qint16(rounded);
}

QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

}

double roundHalfToEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction < 0.5)
        return floor;
    if (fraction > 0.5)
        return floor + 1.0;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::optional<qint16> readNumberLine(const QString &line)
{
    const std::optional<double> value = leadingNumber(line, false);
    if (!value)
        return qint16(0);
    return toInt16(*value);
}

std::optional<qint16> timeoutFromText(const QString &text)
{
    const std::optional<double> value = leadingNumber(text, true);
    if (!value)
        return std::nullopt;
    const std::optional<qint16> seconds = toInt16(*value);
    if (!seconds || *seconds < 0)
        return std::nullopt;
    return seconds;
}

QByteArray numberForm(qint16 value)
{
    const QByteArray digits = QByteArray::number(qAbs(int(value)));
    return (value < 0 ? "-" : " ") + digits + ' ';
}

SettingsParse parseSettings(const QByteArray &bytes, AppSettings &record)
{
    const QStringList lines = splitLines(decodeLocalText(bytes));
    SettingsParse parse;
    QString *const texts[textLines] = {&record.popHost,  &record.popUserName, nullptr,
                                       &record.smtpHost, &record.senderEmail, &record.senderName};
    qint16 *const numbers[numberLines]
        = {&record.connectionTimeout, &record.logUnfoundLinks, &record.logFoundLinks,
           &record.logMailStatus,     &record.logDateStamp,    &record.logTimeStamp};
    for (int i = 0; i < textLines + numberLines; ++i) {
        if (i >= lines.size()) {
            parse.status = SettingsReadStatus::TooShort;
            return parse;
        }
        if (i < textLines) {
            if (texts[i])
                *texts[i] = lines.at(i);
            else
                parse.clearTextPassword = lines.at(i);
            continue;
        }
        const std::optional<qint16> value = readNumberLine(lines.at(i));
        if (!value) {
            parse.status = SettingsReadStatus::OutOfRange;
            return parse;
        }
        *numbers[i - textLines] = *value;
    }
    return parse;
}

std::optional<QByteArray> readSettingsHead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than the limit tells whether the file goes on.
    QByteArray head = file.read(settingsReadLimit + 1);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (head.size() <= settingsReadLimit)
        return head;
    head.truncate(settingsReadLimit);
    const qsizetype lastLineEnd = std::max(head.lastIndexOf('\n'), head.lastIndexOf('\r'));
    head.truncate(lastLineEnd + 1);
    return head;
}

SettingsParse readSettingsFile(const QString &path, AppSettings &record)
{
    const std::optional<QByteArray> head = readSettingsHead(path);
    if (!head)
        return {SettingsReadStatus::Missing, {}};
    return parseSettings(*head, record);
}

QByteArray serialiseSettings(const AppSettings &record, const SettingsSaveChoices &choices)
{
    const QString texts[textLines] = {record.popHost,  record.popUserName, QString(),
                                      record.smtpHost, record.senderEmail, record.senderName};
    QByteArray out;
    for (const QString &text : texts)
        out += encodeLocalText(withoutLineBreaks(text)) + "\r\n";
    if (choices.typedTimeout)
        out += encodeLocalText(withoutLineBreaks(*choices.typedTimeout)) + "\r\n";
    else
        out += numberForm(record.connectionTimeout) + "\r\n";
    for (qint16 value : {record.logUnfoundLinks, record.logFoundLinks, record.logMailStatus,
                         record.logDateStamp, record.logTimeStamp})
        out += numberForm(value) + "\r\n";
    if (choices.writeLine13)
        out += numberForm(record.logUrlOfLink) + "\r\n";
    return out;
}

QString writeSettingsFile(const QString &path, const QByteArray &bytes)
{
    // Every other file of the program is opened and closed inside one operation, so
    // none is open here. The new content goes to a temporary file that replaces the
    // old one only once it is complete.
    // Unbuffered, because a buffered QFileDevice takes a short write (a disk that fills
    // up mid-way) for success; writing the rest again brings out the system's reason.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        done += written;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

LoggingMarks loggingMarksOf(const AppSettings &record)
{
    return {record.logUnfoundLinks == 1, record.logFoundLinks == 1, record.logMailStatus == 1,
            record.logDateStamp == 1, record.logTimeStamp == 1};
}
