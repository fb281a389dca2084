#include "base/runstate.h"
#include "store/linkdatabase.h"
#include "ui/windowtools.h"
#include "settings/appsettings.h"
#include "settings/connectionoptionsform.h"
#include "settings/frmoptions.h"
#include "editor/frmlinks.h"
#include "editor/frmmail.h"
#include "log/logfile.h"
#include "mail/newmessage.h"
#include "robot/pagelinks.h"
#include "robot/webrobot.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/frmmain.h"
#include "app/frmstop.h"
#include "app/om.h"
#include "appfixture.h"
#include "scripteddialogs.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

// What the places of every window must achieve, whatever their numbers: each control
// lies inside the frame that holds it and inside the client area, no control is drawn
// over another or over a frame's caption except where the window's description stacks
// them, and every caption is shown whole. ctest runs this at scale 1 and at scale 2.
namespace {

// Places on the twip grid may meet a pixel or two into each other; more is an overlap.
constexpr int touching = 2;

struct Stack
{
    const char *upper; // drawn over lower, and so later in the stacking order
    const char *lower;
};

// Frames, panels and tab pages hold controls; every other widget is a control.
bool holdsControls(const QWidget *widget)
{
    const QMetaObject *kind = widget->metaObject();
    return kind == &QWidget::staticMetaObject || kind == &QGroupBox::staticMetaObject
        || kind == &QFrame::staticMetaObject || kind == &QTabWidget::staticMetaObject;
}

QList<QWidget *> controlsIn(QWidget *holder)
{
    QList<QWidget *> controls;
    if (auto *tabs = qobject_cast<QTabWidget *>(holder)) {
        for (int i = 0; i < tabs->count(); ++i)
            controls << tabs->widget(i);
        return controls;
    }
    for (QWidget *child : holder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->isHidden() && !qobject_cast<QSizeGrip *>(child))
            controls << child;
    return controls;
}

// The text as shown: a single ampersand marks the mnemonic and takes no room.
QString shownText(QString text)
{
    return text.replace(QLatin1String("&&"), QLatin1String("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

bool isCaptionLabel(const QLabel *label)
{
    return label->frameShape() == QFrame::NoFrame && label->pixmap().isNull() && !label->text().isEmpty();
}

// Where a plain label's text stands in it.
QRect labelTextRect(const QLabel *label)
{
    const QFontMetrics metrics = label->fontMetrics();
    const QString text = shownText(label->text());
    if (label->wordWrap())
        return metrics.boundingRect(label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap, text);
    return label->style()->itemTextRect(metrics, label->contentsRect(), int(label->alignment()), true, text);
}

// What a control paints, in its holder's coordinates: a caption label its text, a check
// box or option button its box and caption; every other control its whole place.
QRect drawnRect(const QWidget *control)
{
    if (auto *label = qobject_cast<const QLabel *>(control);
        label && label->frameShape() == QFrame::NoFrame) {
        if (!isCaptionLabel(label))
            return label->pixmap().isNull() ? QRect() : label->geometry();
        return labelTextRect(label).translated(label->pos()) & label->geometry();
    }
    if (qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control))
        return {control->pos(),
                QSize(qMin(control->width(), control->sizeHint().width()), control->height())};
    return control->geometry();
}

QString nameOf(const QWidget *widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return QStringLiteral("label \"%1\"").arg(label->text());
    return QString::fromLatin1(widget->metaObject()->className());
}

QRect groupBoxCaption(const QGroupBox *box)
{
    if (box->title().isEmpty())
        return {};
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
}

// The columns of pixels a text inks when drawn from x 0, as a span from its first to
// its last inked column, in device-independent pixels.
QPair<qreal, qreal> inkedColumns(const QWidget *widget, const QString &text)
{
    const qreal ratio = widget->devicePixelRatioF();
    const QFontMetrics metrics = widget->fontMetrics();
    QImage image((QSizeF(metrics.horizontalAdvance(text) + 20, metrics.height()) * ratio).toSize(),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(widget->font());
    painter.drawText(QPointF(0, metrics.ascent()), text);
    painter.end();
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
    return {first / ratio, (last + 1) / ratio};
}

// The room a button leaves for its caption, and the room the caption's ink takes.
QPair<qreal, qreal> buttonCaptionRoom(const QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(button))
        contents = QStyle::SE_RadioButtonContents;
    const int room = button->style()->subElementRect(contents, &option, button).width();
    const auto [first, last] = inkedColumns(button, shownText(button->text()));
    // A check box's or option button's caption starts at the left of its room; a push
    // button's is centred in it, beside its picture.
    if (contents != QStyle::SE_PushButtonContents)
        return {room, last};
    const int picture = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    return {room, last - first + picture};
}

// The pixels a label's text inks, drawn at size.
int inkOf(const QLabel *label, QSize size)
{
    const qreal ratio = label->devicePixelRatioF();
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QLabel probe(label->text());
    probe.setTextFormat(label->textFormat());
    probe.setFont(label->font());
    probe.setWordWrap(label->wordWrap());
    probe.setAlignment(label->wordWrap() ? label->alignment() : Qt::AlignLeft | Qt::AlignTop);
    probe.resize(size);
    probe.render(&image, {}, {}, QWidget::DrawChildren);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    return inked;
}

// A label's caption is cut when the label shows less of its ink than a box with room to
// spare would: the same width where it wraps, so that it wraps alike.
bool isCut(const QLabel *label)
{
    const QSize room = label->size();
    const QSize spare = room + QSize(label->wordWrap() ? 0 : 400, 200);
    return inkOf(label, room) < inkOf(label, spare);
}

class PlaceCheck
{
public:
    PlaceCheck(const QList<Stack> &stacks, const QStringList &mayReachOut)
        : m_stacks(stacks)
        , m_mayReachOut(mayReachOut)
    { }

    QStringList faults;

    void check(QWidget *holder)
    {
        const QList<QWidget *> controls = controlsIn(holder);
        const QRect caption
            = qobject_cast<QGroupBox *>(holder) ? groupBoxCaption(static_cast<QGroupBox *>(holder)) : QRect();
        if (!caption.isNull() && !holder->rect().contains(caption))
            fault(holder, QStringLiteral("its caption is cut"));
        for (int i = 0; i < controls.size(); ++i) {
            QWidget *control = controls.at(i);
            if (!qobject_cast<QTabWidget *>(holder) && !holder->rect().contains(control->geometry())
                && !m_mayReachOut.contains(control->objectName()))
                fault(control, QStringLiteral("lies outside %1").arg(nameOf(holder)));
            if (overlaps(drawnRect(control), caption))
                fault(control, QStringLiteral("covers the caption of %1").arg(nameOf(holder)));
            // The pages of a tab control lie over each other, one shown at a time.
            for (int j = 0; j < i && !qobject_cast<QTabWidget *>(holder); ++j)
                checkPair(holder, control, controls.at(j));
            checkCaption(control);
            if (holdsControls(control))
                check(control);
        }
    }

private:
    static bool overlaps(const QRect &a, const QRect &b)
    {
        const QRect common = a & b;
        return common.width() > touching && common.height() > touching;
    }

    void fault(const QWidget *control, const QString &what)
    {
        faults << nameOf(control) + QLatin1Char(' ') + what;
    }

    void checkPair(QWidget *holder, QWidget *a, QWidget *b)
    {
        const QRect common = drawnRect(a) & drawnRect(b);
        if (!overlaps(drawnRect(a), drawnRect(b)))
            return;
        for (const Stack &stack : m_stacks) {
            for (auto [upper, lower] : {std::pair{a, b}, std::pair{b, a}}) {
                if (upper->objectName() != QLatin1String(stack.upper)
                    || lower->objectName() != QLatin1String(stack.lower))
                    continue;
                const QObjectList order = holder->children();
                if (order.indexOf(upper) < order.indexOf(lower))
                    fault(upper, QStringLiteral("lies under %1 and should be over it").arg(nameOf(lower)));
                return;
            }
        }
        fault(a,
              QStringLiteral("overlaps %1 by %2x%3 pixels")
                  .arg(nameOf(b))
                  .arg(common.width())
                  .arg(common.height()));
    }

    void checkCaption(QWidget *control)
    {
        if (auto *label = qobject_cast<QLabel *>(control); label && isCaptionLabel(label)) {
            if (isCut(label))
                fault(label, QStringLiteral("shows its caption cut"));
            return;
        }
        auto *button = qobject_cast<QAbstractButton *>(control);
        if (!button || button->text().isEmpty())
            return;
        const auto [room, needed] = buttonCaptionRoom(button);
        if (needed > room)
            fault(button,
                  QStringLiteral("shows %1 of the %2 pixels its caption needs").arg(room).arg(needed));
    }

    QList<Stack> m_stacks;
    QStringList m_mayReachOut;
};

QWidget *clientOf(QWidget *window)
{
    if (auto *main = qobject_cast<QMainWindow *>(window))
        return main->centralWidget();
    return window;
}

}

Q_DECLARE_METATYPE(QList<Stack>)

class TestWindowPlaces : public WindowTest
{
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<frmMain> m_main;

    QWidget *open(const QString &name)
    {
        if (name == QLatin1String("frmMain"))
            return m_main.get();
        if (name == QLatin1String("Form1"))
            return new Form1(m_main.get());
        if (name == QLatin1String("Form2"))
            return Form2::instance(m_main.get());
        if (name == QLatin1String("frmStop"))
            return new frmStop(m_main.get());
        if (name == QLatin1String("om"))
            return new om(m_main.get());
        if (name == QLatin1String("NewMessage"))
            return NewMessage::openFromMenu(*m_main, m_main.get());
        if (name == QLatin1String("logfile"))
            return logfile::showLog(m_main.get());
        if (name == QLatin1String("ConnectionOptionsForm"))
            return new ConnectionOptionsForm(m_main.get());
        if (name == QLatin1String("frmOptions"))
            return frmOptions::open(m_main.get());
        if (name == QLatin1String("frmlinks")) {
            frmlinks::openAtStartup();
            return frmlinks::showEditor();
        }
        if (name == QLatin1String("frmmail")) {
            frmmail::openAtStartup();
            return frmmail::showEditor();
        }
        if (name == QLatin1String("WebRobot"))
            return WebRobot::showRobot(m_main.get(), m_main.get());
        if (name == QLatin1String("PageLinks"))
            return PageLinks::showFor(WebRobot::showRobot(m_main.get(), m_main.get()), CrawledPage{});
        return nullptr;
    }

private slots:
    void init()
    {
        WindowTest::init();
        m_app = std::make_unique<AppFixture>();
        m_app->addPartners(3);
        runState().databasePath = m_app->databasePath();
        appSettings().senderEmail = QStringLiteral("webmaster@quillox.example");
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_main = std::make_unique<frmMain>();
        m_main->show();
    }

    void cleanup()
    {
        frmlinks::discard();
        frmmail::discard();
        m_main.reset(); // takes the dialogs it owns with it
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_dialogs.reset();
        WindowTest::cleanup();
        m_app.reset();
    }

    void placesHold_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QList<Stack>>("stacks");
        QTest::addColumn<QStringList>("mayReachOut");
        // The two automation options lie over "Auto-Send Email", and the busy icon is
        // drawn over the idle one.
        QTest::newRow("frmMain") << "frmMain"
                                 << QList<Stack>{{"Option5", "Check2"},
                                                 {"Option6", "Check2"},
                                                 {"Image1(1)", "Image1(0)"}}
                                 << QStringList{};
        for (const char *name : {"Form1", "Form2", "frmStop", "om", "logfile", "ConnectionOptionsForm",
                                 "frmOptions", "frmlinks", "frmmail", "WebRobot", "PageLinks"})
            QTest::newRow(name) << name << QList<Stack>{} << QStringList{};
        // The white line of the composer's separator starts left of the window.
        QTest::newRow("NewMessage") << "NewMessage" << QList<Stack>{} << QStringList{"Line2"};
    }

    void placesHold()
    {
        QFETCH(QString, window);
        QFETCH(QList<Stack>, stacks);
        QFETCH(QStringList, mayReachOut);
        QWidget *shown = open(window);
        QVERIFY(shown);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        PlaceCheck check(stacks, mayReachOut);
        check.check(clientOf(shown));
        QVERIFY2(check.faults.isEmpty(), qPrintable(check.faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestWindowPlaces)
#include "test_windowplaces.moc"
