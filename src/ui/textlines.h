#pragma once

#include <QString>

#include <unordered_map>
#include <vector>

// The lines of a text and the columns of their characters, found in one pass, so that a
// view of a text of megabytes can go to any line or column without measuring what lies
// before it. A line ends at CR LF, a lone CR or a lone LF. Columns are cells of a fixed
// font: a character takes one, a tab reaches the next multiple of tabCells, the second
// half of a surrogate pair none. Positions are offsets into the text as given.
class TextLines
{
public:
    static constexpr int tabCells = 8;

    void setText(const QString &text); // shares the text, never copies it
    const QString &text() const { return m_text; }

    qsizetype count() const { return qsizetype(m_starts.size()); } // at least 1
    qsizetype start(qsizetype line) const { return m_starts[size_t(line)]; }
    qsizetype end(qsizetype line) const; // after its last character, before its break
    qsizetype lineOf(qsizetype position) const;
    // The position itself, or the end of its line when it stands inside a line break.
    qsizetype snapped(qsizetype position) const;
    qint64 widestCells() const { return m_widestCells; }

    qint64 cellOf(qsizetype line, qsizetype position) const;
    // The character of the line that covers the cell; the end of the line past its last.
    qsizetype positionAtCell(qsizetype line, qint64 cell) const;
    // The nearest position at or before the given one whose cell is a multiple of
    // tabCells, where tabs of a piece of the line laid out from there line up.
    qsizetype tabAlignedBefore(qsizetype line, qsizetype position) const;

    // Positions in the text as shown, where every line break is one character.
    qsizetype shownLength() const;
    qsizetype shownPosition(qsizetype position) const;
    qsizetype positionOfShown(qsizetype shown) const;
    // The text as shown from position to position (given in the text).
    QString shownText(qsizetype from, qsizetype to) const;

private:
    const std::vector<qint64> &checkpoints(qsizetype line) const;
    const std::vector<qsizetype> &shownStarts() const;

    QString m_text;
    std::vector<qsizetype> m_starts; // first position of every line
    qint64 m_widestCells = 0;
    // Cells at every checkpointSpacing-th character of the long lines looked at so far.
    mutable std::unordered_map<qsizetype, std::vector<qint64>> m_checkpoints;
    mutable std::vector<qsizetype> m_shownStarts; // made on the first question about them
};
