#include "ui/tabfocus.h"

#include "ui/exacttextedit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPlainTextEdit>

namespace {

// Watches the box's keys before the box sees them: a key handled here never reaches the
// box, whatever draws its text.
class CtrlTabTypesTab final : public QObject
{
public:
    explicit CtrlTabTypesTab(QPlainTextEdit *box)
        : QObject(box)
        , m_box(box)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::ControlModifier || m_box->isReadOnly())
            return false;
        // A text still waiting to be shown goes in first: the tab lands where the user
        // sees the cursor.
        if (auto *exact = qobject_cast<ExactTextEdit *>(m_box))
            exact->showPending();
        m_box->insertPlainText(QStringLiteral("\t"));
        return true;
    }

private:
    QPlainTextEdit *m_box;
};

}

void letTabMoveFocus(QPlainTextEdit *box)
{
    box->setTabChangesFocus(true);
    box->installEventFilter(new CtrlTabTypesTab(box));
}
