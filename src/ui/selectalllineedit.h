#pragma once

#include <QLineEdit>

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
