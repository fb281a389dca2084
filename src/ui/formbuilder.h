#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <span>

// The windows place their controls from a table: one row per control, in tab order,
// with places and sizes in twips relative to the window's client area or to the frame
// the row names. The members are then looked up by name with control<T>(). The tables
// are kept one control a row, as the windows are described, out of clang-format's
// reach.
enum class ControlKind {
    Frame,         // QGroupBox with the caption as its title
    BorderPanel,   // QFrame with a panel border and no caption
    TabControl,    // QTabWidget
    TabPage,       // a page of the tab control the row names; the tab control places it
    Label,         // QLabel showing the caption as plain text
    Caption,       // a Label naming the control of the next row, which its mnemonic focuses
    BoxLabel,      // a Caption right-aligned against its box, which stands to its right
    FieldLabel,    // bordered QLabel, blue on light grey, showing a partner field
    Picture,       // QLabel showing the icon
    Line,          // QFrame filled with its background colour: a separator line
    Button,        // QPushButton with the caption
    PictureButton, // QToolButton showing the icon; the tool tip is also its name
    CheckBox,
    OptionButton,     // QRadioButton
    TextBox,          // QLineEdit
    SelectAllTextBox, // SelectAllLineEdit: selects its whole text on focus
    MultiLineBox,     // QPlainTextEdit
    ExactTextBox,     // ExactTextEdit: a multi-line box bound to a field
    ComboBox,         // editable QComboBox: a text box with a list
    DropDownList,     // QComboBox that offers only its list
    ListBox,          // QListWidget
    ListView,         // QTreeWidget of rows; the caption names its columns, split at "|"
    ProgressBar,
    Navigator, // RecordNavigator showing the caption
};

struct ControlSpec
{
    ControlKind kind;
    const char *name;
    const char *parent; // the frame holding the control; nullptr: the client area
    const char *caption;
    int left, top, width, height; // twips
    const char *toolTip = nullptr;
    const char *icon = nullptr; // theme icon name, see pictureIcon()
};

// Creates the controls of the table inside client.
void buildControls(QWidget *client, std::span<const ControlSpec> table);
// A fixed-size dialog: its caption, the form font, its controls and its client area size.
void buildDialog(QWidget *dialog, const QString &caption, std::span<const ControlSpec> table,
                 QSize clientTwips);

template<class T> T *control(const QWidget *client, const char *name)
{
    T *found = client->findChild<T *>(QString::fromLatin1(name));
    Q_ASSERT_X(found, "control", name);
    return found;
}

// "MS Sans Serif" 8 of the old windows: an 8 pt sans serif font.
QFont formFont();
QFont boldFormFont();
void setTextColor(QWidget *widget, const QColor &color);
// The desktop theme's icon of that name, or the bundled picture of the same name.
QIcon pictureIcon(const QString &themeName);
QPixmap picturePixmap(const QString &themeName, QSize size, const QWidget *shownOn);
// Dialogs place themselves in the middle of the screen they open on.
void centreOnScreen(QWidget *window);

inline const QColor captionBlue{0x00, 0x00, 0xff};
// Dialog text in dark blue, as the old dialogs showed their hints.
inline const QColor darkBlue{0x00, 0x00, 0x80};
inline const QColor statusRed{0xff, 0x00, 0x00};
inline const QColor fieldGrey{0xe0, 0xe0, 0xe0};
