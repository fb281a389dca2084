/*
 * Turns a table of rows into the child widgets of a window, and supplies the fonts, colours, icons
 * and placement those windows share. buildControls() walks the table once, in order: it finds a
 * row's parent by object name, has newControl() make the widget, then names, places and links it.
 * A frame or tab control therefore has to stand in the table before the rows that name it.
 * buildDialog() adds title, font and fixed size around this. Pictures come through pictureIcon(),
 * which registers the bundled resource before its first use.
 */
#include "ui/formbuilder.h"

#include "ui/exacttextedit.h"
#include "ui/recordnavigator.h"
#include "ui/selectalllineedit.h"
#include "ui/tabfocus.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

// The bundled pictures live in a static library: their resource must be registered by
// hand, from outside any namespace.
static void initPictures()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

QLabel *newLabel(const ControlSpec &spec, QWidget *parent)
{
    auto *label = new QLabel(QString::fromLatin1(spec.caption), parent);
    // Partner fields come from the database: never let their text be read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Built on newLabel(), so the value shown stays plain text. The grey comes from the palette's
// Window colour, which a label paints only once autoFillBackground is on.
QLabel *newFieldLabel(const ControlSpec &spec, QWidget *parent)
{
    QLabel *label = newLabel(spec, parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, fieldGrey);
    palette.setColor(QPalette::WindowText, captionBlue);
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel *newPicture(const ControlSpec &spec, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const QSize size = twipsSize(spec.width, spec.height);
    // The icon is square and limited by the shorter side: a field of 40 by 32 pixels gets a 32
    // pixel icon, centred.
    const int side = qMin(size.width(), size.height());
    label->setPixmap(picturePixmap(QString::fromLatin1(spec.icon), {side, side}, parent));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QToolButton *newPictureButton(const ControlSpec &spec, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(pictureIcon(QString::fromLatin1(spec.icon)));
    const QSize size = twipsSize(spec.width, spec.height);
    // A short side of 36 pixels or more takes the 32 pixel icon, which leaves at least 4 pixels
    // for the border; 35 pixels already falls back to 16.
    const int side = qMin(size.width(), size.height()) >= 36 ? 32 : 16;
    button->setIconSize({side, side});
    // The button has no text, so a screen reader would find nothing to announce without this.
    button->setAccessibleName(QString::fromLatin1(spec.toolTip));
    return button;
}

QPlainTextEdit *newMultiLineBox(const ControlSpec &spec, QWidget *parent)
{
    auto *box = new QPlainTextEdit(QString::fromLatin1(spec.caption), parent);
    letTabMoveFocus(box);
    return box;
}

QComboBox *newComboBox(QWidget *parent, bool editable)
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(editable);
    return combo;
}

QWidget *newTabPage(const ControlSpec &spec, QWidget *parent)
{
    auto *tabs = qobject_cast<QTabWidget *>(parent);
    Q_ASSERT_X(tabs, "newTabPage", spec.name);
    // The page starts without a parent because addTab() takes ownership of it. From then on it is
    // a descendant of the tab control, and so of the client, where later rows can find it by name.
    auto *page = new QWidget;
    tabs->addTab(page, QString::fromLatin1(spec.caption));
    return page;
}

QFrame *newFrame(QWidget *parent, QFrame::Shape shape, bool filled)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(shape);
    frame->setAutoFillBackground(filled);
    return frame;
}

QTreeWidget *newListView(const ControlSpec &spec, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    // A caption of "Name|Size" gives two columns; an empty one gives a single column with a blank
    // header.
    list->setHeaderLabels(QString::fromLatin1(spec.caption).split(QLatin1Char('|')));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    return list;
}

QLabel *newCaption(const ControlSpec &spec, QWidget *parent)
{
    QLabel *label = newLabel(spec, parent);
    if (spec.kind == ControlKind::BoxLabel)
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QWidget *newControl(const ControlSpec &spec, QWidget *parent)
{
    const QString caption = QString::fromLatin1(spec.caption);
    switch (spec.kind) {
    case ControlKind::Frame:
        return new QGroupBox(caption, parent);
    case ControlKind::BorderPanel:
        return newFrame(parent, QFrame::StyledPanel, false);
    case ControlKind::TabControl:
        return new QTabWidget(parent);
    case ControlKind::TabPage:
        return newTabPage(spec, parent);
    case ControlKind::Label:
        return newLabel(spec, parent);
    case ControlKind::Caption:
    case ControlKind::BoxLabel:
        return newCaption(spec, parent);
    case ControlKind::FieldLabel:
        return newFieldLabel(spec, parent);
    case ControlKind::Picture:
        return newPicture(spec, parent);
    case ControlKind::Line:
        return newFrame(parent, QFrame::NoFrame, true);
    case ControlKind::Button:
        return new QPushButton(caption, parent);
    case ControlKind::PictureButton:
        return newPictureButton(spec, parent);
    case ControlKind::CheckBox:
        return new QCheckBox(caption, parent);
    case ControlKind::OptionButton:
        return new QRadioButton(caption, parent);
    case ControlKind::TextBox:
        return new QLineEdit(caption, parent);
    case ControlKind::SelectAllTextBox:
        return new SelectAllLineEdit(parent);
    case ControlKind::MultiLineBox:
        return newMultiLineBox(spec, parent);
    case ControlKind::ExactTextBox:
        return new ExactTextEdit(parent);
    case ControlKind::ComboBox:
        return newComboBox(parent, true);
    case ControlKind::DropDownList:
        return newComboBox(parent, false);
    case ControlKind::ListBox:
        return new QListWidget(parent);
    case ControlKind::ListView:
        return newListView(spec, parent);
    case ControlKind::ProgressBar:
        return new QProgressBar(parent);
    case ControlKind::Navigator: {
        auto *navigator = new RecordNavigator(parent);
        navigator->setCaption(caption);
        return navigator;
    }
    }
    Q_UNREACHABLE();
}

}

void buildControls(QWidget *client, std::span<const ControlSpec> table)
{
    QLabel *naming = nullptr; // a caption waiting for the control it names
    for (const ControlSpec &spec : table) {
        // The lookup works only for rows already built, since a widget can be found once
        // setObjectName() below has run. A null parent name means the client area itself.
        QWidget *parent = spec.parent ? control<QWidget>(client, spec.parent) : client;
        QWidget *widget = newControl(spec, parent);
        widget->setObjectName(QString::fromLatin1(spec.name));
        if (spec.kind != ControlKind::TabPage)
            widget->setGeometry(twipsRect(spec.left, spec.top, spec.width, spec.height));
        if (spec.toolTip)
            widget->setToolTip(QString::fromLatin1(spec.toolTip));
        // The buddy is simply the next row, whatever its kind; a caption in the last row gets
        // none.
        if (naming)
            naming->setBuddy(widget);
        // The cast holds because newControl() makes both kinds through newCaption(), which returns
        // a QLabel.
        naming = spec.kind == ControlKind::Caption || spec.kind == ControlKind::BoxLabel
            ? static_cast<QLabel *>(widget)
            : nullptr;
    }
}

void buildDialog(QWidget *dialog, const QString &caption, std::span<const ControlSpec> table,
                 QSize clientTwips)
{
    dialog->setWindowTitle(caption);
    dialog->setFont(formFont());
    buildControls(dialog, table);
    dialog->setFixedSize(twipsSize(clientTwips.width(), clientTwips.height()));
}

QFont formFont()
{
    // The controls were sized for a narrow font: a condensed sans keeps their captions
    // whole; where none is installed the desktop's sans serif stands in.
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

QFont boldFormFont()
{
    QFont font = formFont();
    font.setBold(true);
    return font;
}

// Which role a widget draws its text with depends on its kind: labels use WindowText, edit fields
// Text, buttons ButtonText. Setting the three lets one call serve these kinds. setColor() without
// a group covers the disabled state too, so disabled text keeps this colour.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QIcon pictureIcon(const QString &themeName)
{
    // A function-local static runs initPictures() once, on the first call, before any path under
    // :/icons is opened below.
    static const bool loaded = (initPictures(), true);
    Q_UNUSED(loaded);
    QIcon bundled;
    for (int size : {16, 32, 64})
        bundled.addFile(QStringLiteral(":/icons/%1/%2.png").arg(size).arg(themeName), QSize(size, size));
    return QIcon::fromTheme(themeName, bundled);
}

QPixmap picturePixmap(const QString &themeName, QSize size, const QWidget *shownOn)
{
    // On a screen with a ratio of 2, a 16 pixel request yields up to 32 device pixels, so the
    // picture stays sharp.
    return pictureIcon(themeName).pixmap(size, shownOn->devicePixelRatioF());
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // move() takes the corner of the window including its title bar and borders, so the frame
    // rectangle is what gets centred, within the area left free by panels and taskbars.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}
