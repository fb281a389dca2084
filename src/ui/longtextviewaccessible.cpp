/*
 * Answers a screen reader's questions about a LongTextView by translating between two kinds of
 * offset. The accessibility interface counts positions of the text as shown in int, while the view
 * and its TextLines count positions of the stored text in qsizetype. Offsets coming in pass
 * through inText() and positions going out pass through shown(), so neither kind may be handed on
 * unconverted. The three textXxxOffset() methods share unitAt(), which finds the unit around an
 * offset. No text or caret is cached here; each answer is read from the view when it is asked for.
 */
#include "ui/longtextviewaccessible.h"

#include "ui/longtextview.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Words and sentences are looked for this far around an offset, never in all of a line
// of megabytes.
constexpr qsizetype boundaryReach = 2048;

class LongTextViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LongTextViewAccessible(LongTextView *view)
        : QAccessibleWidget(view, QAccessible::EditableText)
    { }

    // The cast matters: the text interface is the second base class, so its address differs from
    // that of this object, and a void pointer would not be adjusted later.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    // QAccessibleTextInterface, in positions of the text as shown.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        // The anchor lies after the position when the user selected backwards, so the two are
        // sorted below. Any index but 0 gives the empty range 0 to 0, as the view has a single
        // selection.
        if (index != 0 || view()->anchor() == view()->position())
            return;
        const int anchor = shown(view()->anchor());
        const int position = shown(view()->position());
        *start = std::min(anchor, position);
        *end = std::max(anchor, position);
    }
    int selectionCount() const override { return view()->anchor() == view()->position() ? 0 : 1; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // Both ends go to the caret's position, so the selection collapses and the caret stays put.
    void removeSelection(int) override { view()->setSelection(view()->position(), view()->position()); }
    void setSelection(int, int start, int end) override { view()->setSelection(inText(start), inText(end)); }
    int cursorPosition() const override { return shown(view()->position()); }
    void setCursorPosition(int position) override
    {
        view()->setSelection(inText(position), inText(position));
    }
    QString text(int start, int end) const override { return lines().shownText(inText(start), inText(end)); }
    int characterCount() const override { return int(lines().shownLength()); }
    QRect characterRect(int offset) const override
    {
        const qsizetype at = inText(offset);
        QRect caret = view()->cursorRect(at);
        // The character reaches to where the caret of the next position stands. The next position
        // is capped at the line's end, as a caret on the following line would give a meaningless
        // width; at the end itself the result is one pixel wide.
        caret.setRight(view()->cursorRect(std::min(at + 1, lines().end(lines().lineOf(at)))).left());
        return QRect(view()->viewport()->mapToGlobal(caret.topLeft()), caret.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return shown(view()->positionAt(view()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int end) override
    {
        view()->ensureVisible(inText(start));
        view()->ensureVisible(inText(end));
    }
    // The whole text is reported as one run without attributes, so a reader stepping from run to
    // run is done after one step.
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        unitAt(offset, type, start, end);
        return text(*start, *end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                             int *end) const override
    {
        unitAt(offset, type, start, end);
        if (*start <= 0) {
            *start = *end = 0;
            return {};
        }
        // The unit before is the one holding the character just left of this unit. With lines "ab"
        // and "cd", offset 4 lies in 3 to 5, so offset 2 is looked up next and gives 0 to 3.
        unitAt(*start - 1, type, start, end);
        return text(*start, *end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                            int *end) const override
    {
        unitAt(offset, type, start, end);
        if (*end >= characterCount()) {
            *start = *end = characterCount();
            return {};
        }
        unitAt(*end, type, start, end);
        return text(*start, *end);
    }

private:
    // The cast holds because the factory below makes this object only for a LongTextView.
    LongTextView *view() const { return static_cast<LongTextView *>(widget()); }
    const TextLines &lines() const { return view()->lines(); }
    int shown(qsizetype position) const { return int(lines().shownPosition(position)); }
    qsizetype inText(int shown) const { return lines().positionOfShown(shown); }

    // The character, word, sentence or line (with its line break) at a shown offset.
    void unitAt(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const
    {
        const int count = characterCount();
        offset = std::clamp(offset, 0, count);
        if (type == QAccessible::NoBoundary) {
            *start = 0;
            *end = count;
            return;
        }
        const qsizetype at = inText(offset);
        const qsizetype line = lines().lineOf(at);
        const int lineStart = shown(lines().start(line));
        const int lineEnd = shown(lines().end(line));
        // The last line has no break to include, hence the cap. With "ab" and "cd" the count is 5:
        // the first line is 0 to 3, the second 3 to 5 and not 6.
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
            *start = lineStart;
            *end = std::min(count, lineEnd + 1);
            return;
        }
        // A surrogate pair is one character, so a high surrogate at offset 7 gives 7 to 9. The
        // test against lineEnd comes first and keeps at() from reading past the end of the text.
        if (type == QAccessible::CharBoundary) {
            *start = offset;
            *end = std::min(count,
                            offset + (offset < lineEnd && view()->text().at(at).isHighSurrogate() ? 2 : 1));
            return;
        }
        // The window never leaves the line. At offset 5000 of a line from 0 to 10000 it runs from
        // 2952 to 7048, and the finder starts at 2048 within it.
        const int from = std::max<int>(lineStart, offset - int(boundaryReach));
        const int to = std::min<int>(lineEnd, offset + int(boundaryReach));
        const QString near = text(from, to);
        QTextBoundaryFinder finder(type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                     : QTextBoundaryFinder::Sentence,
                                   near);
        finder.setPosition(offset - from);
        const qsizetype before = finder.isAtBoundary() ? offset - from : finder.toPreviousBoundary();
        // toPreviousBoundary() has moved the finder, so it is set back before looking forward. In
        // "one two", offset 5 gives 4 and 7.
        finder.setPosition(offset - from);
        const qsizetype after = finder.toNextBoundary();
        *start = from + int(std::max<qsizetype>(0, before));
        *end = after < 0 ? to : from + int(after);
    }
};

// Qt asks with the class name of an object and then with those of its base classes; a null answer
// lets it go on looking. Qt takes ownership of the interface returned.
QAccessibleInterface *longTextViewFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("LongTextView") && object && object->isWidgetType())
        return new LongTextViewAccessible(static_cast<LongTextView *>(object));
    return nullptr;
}

}

void installLongTextViewAccessibility()
{
    // The initializer of a local static runs once, so later calls do not register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(longTextViewFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
