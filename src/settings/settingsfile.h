#pragma once

#include "settings/appsettings.h"

#include <QByteArray>
#include <QString>

#include <optional>

// quillox.ini: six text lines (POP host, POP user, POP password, SMTP host, sender
// address, sender name), then six number lines (timeout and five logging options),
// then an optional 13th line. Every line ends with CR LF.

enum class SettingsReadStatus {
    Read,
    Missing,    // the file does not exist or cannot be opened
    TooShort,   // the file ends before the twelfth value
    OutOfRange, // a number lies outside -32768..32767
};

struct SettingsParse
{
    SettingsReadStatus status = SettingsReadStatus::Read;
    // Line 3 as found in the file. A non-empty one is an old clear-text password.
    QString clearTextPassword;
};

// Fills every field of the record except popPassword, in file order, and stops at the
// first failure: values read before it stay in the record. Lines may end with CR LF,
// a lone LF or a lone CR; the last line may lack its line end. Line 13 and anything
// after it is ignored.
SettingsParse parseSettings(const QByteArray &bytes, AppSettings &record);
// The most of the file that is read. Thirteen lines of any use fit many times over, so
// a file that grew huge, or a link to an endless device, costs no more than this.
constexpr qint64 settingsReadLimit = 64 * 1024;

// The first settingsReadLimit bytes of the file. When the file goes on beyond them, a
// line the limit cuts is left out, as if the file ended before it: what follows the
// limit counts as lines after the 13th. Empty when the file cannot be read.
std::optional<QByteArray> readSettingsHead(const QString &path);
// Reads the head of the file and parses it; Missing when it cannot be read. The file
// is only read, never changed.
SettingsParse readSettingsFile(const QString &path, AppSettings &record);

// How a save writes line 7: the timeout in number form, or a text exactly as typed.
struct SettingsSaveChoices
{
    std::optional<QString> typedTimeout; // empty: number form of connectionTimeout
    bool writeLine13 = true;
};

// The file's bytes. Line 3 is always empty: the password lives in the password store.
QByteArray serialiseSettings(const AppSettings &record, const SettingsSaveChoices &choices);

// Writes the file atomically (a full disk leaves the old file whole). Returns the
// reason of a failure, or an empty text.
QString writeSettingsFile(const QString &path, const QByteArray &bytes);

// A number as the file holds it: blank (or minus), digits, blank.
QByteArray numberForm(qint16 value);
// A number line as the file is read: blanks ignored, no number reads 0, a fraction
// goes to the nearest whole number (an exact half to the even one). Empty when the
// value lies outside the 16-bit range.
std::optional<qint16> readNumberLine(const QString &line);
// The timeout as typed in the Options dialog: a whole or decimal number, blanks around
// it allowed, that rounds to 0..32767. Empty when the text is anything else.
std::optional<qint16> timeoutFromText(const QString &text);
double roundHalfToEven(double value);

// The check marks of the five logging menu entries: an option is on when it equals 1.
struct LoggingMarks
{
    bool unfoundLinks = false;
    bool foundLinks = false;
    bool mailStatus = false;
    bool dateStamp = false;
    bool timeStamp = false;

    bool operator==(const LoggingMarks &) const = default;
};

LoggingMarks loggingMarksOf(const AppSettings &record);
