#include "app/exacttextedit.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

// The shown text: every CR LF, lone CR and lone LF is one line break of the box.
QString shownText(const QString &exact)
{
    QString out = exact;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

}

ExactTextEdit::ExactTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Text put in with setPlainText() or clear() is what the box holds from then on.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_settingExact)
            m_replaced = true;
    });
}

void ExactTextEdit::setExactText(const QString &text)
{
    m_exact = text;
    m_filledByCommand = false;
    m_settingExact = true;
    setPlainText(shownText(text));
    m_settingExact = false;
    m_replaced = false;
    document()->setModified(false);
}

bool ExactTextEdit::typedInto() const
{
    return m_replaced || document()->isModified();
}

QString ExactTextEdit::exactText() const
{
    if (!typedInto())
        return m_exact;
    QString typed = toPlainText();
    typed.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return typed;
}

bool ExactTextEdit::isUserModified() const
{
    return m_filledByCommand || typedInto();
}

void ExactTextEdit::setUserModified(bool modified)
{
    m_filledByCommand = modified;
    if (!modified) {
        m_exact = exactText();
        m_replaced = false;
        document()->setModified(false);
    }
}

int ExactTextEdit::displayPosition(int exactPosition) const
{
    // The shown text has one line break where the exact text may have CR LF.
    const QString text = exactText();
    const QStringView before = QStringView(text).left(exactPosition);
    return exactPosition - int(before.count(u"\r\n"));
}

void ExactTextEdit::selectExact(int exactPosition, int length)
{
    const int start = displayPosition(exactPosition);
    const int end = displayPosition(exactPosition + length);
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}
