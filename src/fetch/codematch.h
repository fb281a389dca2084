#pragma once

#include <QString>
#include <QStringView>

// The code check compares a partner's code with the page text, letter case ignored,
// everything else (blanks, line breaks, entities) character for character.

// An empty code is found in every page: the code boxes and the check report say so in
// these words, and the check history keeps the word first among a check's words.
inline constexpr const char *noCodeText = "No code: every page passes";
inline constexpr const char *noCodeWord = "no-code";

// Removes leading and trailing blanks (U+0020 only); tabs and line breaks stay.
QString trimBlanks(const QString &code);

// Upper-cases each character only where its upper case has the same length, so every
// position in the result is the same position in the input. A full upper case would
// turn "ß" into "SS" and shift every later match away from the text it was found in.
QString upperSameLength(QStringView text);

// Position (from 0) of the first occurrence of code in pageText at or after from,
// letter case ignored, or -1. An empty code is found at from in any page that has a
// character there; an empty page holds nothing. The code is taken as given: trim it
// first with trimBlanks(). Positions are the ones the whole page upper-cased with
// upperSameLength() would give.
qsizetype findCode(QStringView pageText, QStringView code, qsizetype from = 0);
