#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>

class QLabel;
class QWidget;

#include "ui/formbuilder.h"
#include "ui/twips.h"

// The settings dialogs are laid out in twips, 15 to a device-independent pixel.
void placeTwips(QWidget *widget, int x, int y, int width, int height);
// A right-aligned caption ending just left of the box it names.
QLabel *addBoxLabel(QWidget *parent, const QString &caption, QLineEdit *box, int leftTwips);
// Dialog text in dark blue, as the old dialogs showed their hints.
inline const QColor darkBlue{0x00, 0x00, 0x80};
// The 8 point sans font that fits the small captions of these dialogs.
void useDialogFont(QWidget *dialog);

// A box that selects its whole text whenever it receives the focus, by keyboard or by
// mouse.
class SelectAllLineEdit final : public QLineEdit
{
    Q_OBJECT
public:
    explicit SelectAllLineEdit(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_selectOnRelease = false;
};
