/*
 * Cuts a text into lines in one scan, then answers questions about positions, cells and shown
 * offsets from the sorted table of line starts. Until setText has run that table is empty and
 * there is no line to answer from. Two caches, the cell checkpoints of long lines and the shown
 * starts, are filled by const methods on first need and dropped by setText, so even const calls
 * write to the object. Once a long line has been measured, finding a cell or a position in it
 * walks fewer than 1024 characters.
 */
#include "ui/textlines.h"

#include <QChar>
#include <QtAlgorithms>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Lines longer than this keep the cells of every so many characters once measured.
constexpr qsizetype checkpointSpacing = 1024;

// The first position at or after from holding a tab, a line break or another control
// character below U+000E, or n. Eight characters at a time where the processor can: a
// page of ten megabytes is looked through in about a millisecond.
qsizetype nextControl(const char16_t *s, qsizetype from, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i last = _mm_set1_epi16(0x0D);
    const __m128i zero = _mm_setzero_si128();
    // The condition keeps each load of eight units inside the text; what remains falls to the loop
    // below.
    for (; from + 8 <= n; from += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + from));
        // A unit at most 0x0D is one that saturating subtraction of 0x0D takes to 0.
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, last), zero));
        // The mask holds two bits per unit, hence the halving: a first hit in unit 3 leaves 6
        // trailing zeros, and 6 / 2 is 3.
        if (found)
            return from + qCountTrailingZeroBits(uint(found)) / 2;
    }
#endif
    while (from < n && s[from] > 0x0D)
        ++from;
    return from;
}

qint64 cellAfter(qint64 cell, char16_t c)
{
    // A tab moves on by at least one cell: from cell 10 it reaches 16, and from 8, a stop already,
    // it reaches 16 too.
    if (c == u'\t')
        return (cell / TextLines::tabCells + 1) * TextLines::tabCells;
    return QChar::isLowSurrogate(c) ? cell : cell + 1;
}

}

void TextLines::setText(const QString &text)
{
    m_text = text;
    m_starts.assign(1, 0);
    // Both caches describe the previous text and would give wrong columns and offsets for this
    // one.
    m_checkpoints.clear();
    m_shownStarts.clear();
    m_widestCells = 0;
    const char16_t *s = QStringView(m_text).utf16();
    const qsizetype n = m_text.size();
    // The widest line counts every unit as a cell, the second halves of surrogate
    // pairs too: the view may scroll a little past the end of a line of them.
    qint64 cells = 0;
    qsizetype i = 0;
    while (true) {
        const qsizetype control = nextControl(s, i, n);
        cells += control - i;
        if (control == n)
            break;
        const char16_t c = s[control];
        i = control + 1;
        if (c == u'\n' || c == u'\r') {
            // CR LF is taken as one break: "a\r\nb" gets the starts 0 and 3, with no empty line
            // between.
            if (c == u'\r' && i < n && s[i] == u'\n')
                ++i;
            m_widestCells = std::max(m_widestCells, cells);
            cells = 0;
            m_starts.push_back(i);
        } else {
            // Tabs jump to their stop; other control characters found by the scan take one cell.
            cells = cellAfter(cells, c);
        }
    }
    // The last line has no break to end it in the loop, so it is measured here.
    m_widestCells = std::max(m_widestCells, cells);
}

qsizetype TextLines::end(qsizetype line) const
{
    if (line + 1 >= count())
        return m_text.size();
    const qsizetype next = m_starts[size_t(line + 1)];
    const bool crlf = next >= 2 && m_text.at(next - 1) == u'\n' && m_text.at(next - 2) == u'\r';
    return next - (crlf ? 2 : 1);
}

qsizetype TextLines::lineOf(qsizetype position) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    return qsizetype(after - m_starts.begin()) - 1;
}

qsizetype TextLines::snapped(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    const qsizetype line = lineOf(position);
    return std::min(position, end(line));
}

// The returned reference stays valid while other lines are added, because the map does not move
// its elements, but not past the next setText.
const std::vector<qint64> &TextLines::checkpoints(qsizetype line) const
{
    auto found = m_checkpoints.find(line);
    if (found != m_checkpoints.end())
        return found->second;
    std::vector<qint64> cells;
    const char16_t *s = QStringView(m_text).utf16();
    const qsizetype first = start(line);
    const qsizetype last = end(line);
    qint64 cell = 0;
    // Runs up to and including last: a line of exactly 1024 characters needs a second checkpoint
    // at its end, which cellOf asks for there.
    for (qsizetype i = first; i <= last; ++i) {
        if ((i - first) % checkpointSpacing == 0)
            cells.push_back(cell);
        if (i < last)
            cell = cellAfter(cell, s[i]);
    }
    return m_checkpoints.emplace(line, std::move(cells)).first->second;
}

qint64 TextLines::cellOf(qsizetype line, qsizetype position) const
{
    const qsizetype first = start(line);
    position = std::clamp(position, first, end(line));
    qsizetype from = first;
    qint64 cell = 0;
    // For a position 2500 characters into the line, k is 2 and only the 452 characters after 2048
    // are walked. Shorter distances never build checkpoints.
    if (position - first >= checkpointSpacing) {
        const qsizetype k = (position - first) / checkpointSpacing;
        from = first + k * checkpointSpacing;
        cell = checkpoints(line)[size_t(k)];
    }
    const char16_t *s = QStringView(m_text).utf16();
    for (qsizetype i = from; i < position; ++i)
        cell = cellAfter(cell, s[i]);
    return cell;
}

qsizetype TextLines::positionAtCell(qsizetype line, qint64 cell) const
{
    const qsizetype first = start(line);
    const qsizetype last = end(line);
    qsizetype from = first;
    qint64 at = 0;
    if (last - first >= checkpointSpacing) {
        const std::vector<qint64> &cells = checkpoints(line);
        // Picks the last checkpoint whose cell is not past the wanted one; cells never decrease
        // along a line, so a binary search will do.
        const auto after = std::upper_bound(cells.begin(), cells.end(), cell);
        const qsizetype k = std::max<qsizetype>(0, qsizetype(after - cells.begin()) - 1);
        from = first + k * checkpointSpacing;
        at = cells[size_t(k)];
    }
    const char16_t *s = QStringView(m_text).utf16();
    qsizetype i = from;
    while (i < last) {
        // Stops before the character that would pass the cell: in "a\tb" the tab reaches from cell
        // 1 to 8, so cell 5 gives position 1.
        const qint64 next = cellAfter(at, s[i]);
        if (next > cell)
            break;
        at = next;
        ++i;
    }
    if (i > first && i < last && QChar::isLowSurrogate(s[i]) && QChar::isHighSurrogate(s[i - 1]))
        --i;
    return i;
}

qsizetype TextLines::tabAlignedBefore(qsizetype line, qsizetype position) const
{
    const qsizetype first = start(line);
    // In "a\tbcd" the end of the line is cell 11; three steps back reach cell 8 at position 2,
    // right after the tab.
    qint64 cell = cellOf(line, position);
    // Right after a tab the cell is a multiple already, so no tab is stepped over.
    while (position > first && cell % tabCells != 0) {
        --position;
        if (!QChar::isLowSurrogate(m_text.at(position).unicode()))
            --cell;
    }
    return position;
}

const std::vector<qsizetype> &TextLines::shownStarts() const
{
    // Empty can only mean not made yet, since a text has at least one line.
    if (m_shownStarts.empty()) {
        m_shownStarts.reserve(m_starts.size());
        qsizetype shown = 0;
        for (qsizetype line = 0; line < count(); ++line) {
            m_shownStarts.push_back(shown);
            // The 1 stands for the line break: "a\r\nb" gets the shown starts 0 and 2.
            shown += end(line) - start(line) + 1;
        }
    }
    return m_shownStarts;
}

qsizetype TextLines::shownLength() const
{
    const qsizetype last = count() - 1;
    return shownStarts()[size_t(last)] + end(last) - start(last);
}

qsizetype TextLines::shownPosition(qsizetype position) const
{
    position = snapped(position);
    const qsizetype line = lineOf(position);
    return shownStarts()[size_t(line)] + position - start(line);
}

qsizetype TextLines::positionOfShown(qsizetype shown) const
{
    const std::vector<qsizetype> &starts = shownStarts();
    const auto after = std::upper_bound(starts.begin(), starts.end(), std::max<qsizetype>(0, shown));
    const qsizetype line = qsizetype(after - starts.begin()) - 1;
    return std::min(start(line) + shown - starts[size_t(line)], end(line));
}

QString TextLines::shownText(qsizetype from, qsizetype to) const
{
    // Neither end may stand inside a CR LF, or half a break would be counted.
    from = snapped(from);
    to = snapped(to);
    QString shown;
    for (qsizetype line = lineOf(from); from < to; ++line) {
        const qsizetype lineEnd = std::min(end(line), to);
        shown += QStringView(m_text).sliced(from, lineEnd - from);
        // A break is added only when to reaches the next line's start: in "a\r\nb", 0 to 1 gives
        // "a" and 0 to 3 gives "a\n".
        if (line + 1 >= count() || start(line + 1) > to)
            break;
        shown += u'\n';
        from = start(line + 1);
    }
    return shown;
}
