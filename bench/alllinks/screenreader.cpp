// Stands in for a screen reader while bench/alllinks/accessibility.sh runs: asks the
// AT-SPI registry for every object, window and focus event, as a screen reader does,
// receives them, and on SIGTERM prints how many of each kind arrived and their bytes.
// Usage: bench_screenreader   (inside a D-Bus session that has the AT-SPI bus)
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler writes to end 0 and the event loop watches end 1. The pair is global because
// a handler takes no context and its lambda can capture nothing.
int stopPipe[2];

class Listener : public QObject
{
    Q_OBJECT

public:
    QMap<QString, int> counts;
    qint64 textBytes = 0;

public slots:
    void received(const QDBusMessage &message)
    {
        // The key is the last part of the interface plus the signal name:
        // "org.a11y.atspi.Event.Object" with "StateChanged" counts as "Object.StateChanged". A new
        // key starts at zero, and the map keeps the keys sorted for the final list.
        ++counts[message.interface().section(u'.', -1) + u'.' + message.member()];
        for (const QVariant &argument : message.arguments())
            textBytes += argument.toString().size();
    }
};

QDBusConnection accessibilityBus()
{
    // The session bus only hands out the address of the separate accessibility bus. If the call
    // fails there is no usable address, the connection stays unconnected, and main ends on that.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    return QDBusConnection::connectToBus(reply.arguments().value(0).toString(), QStringLiteral("a11y"));
}

}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QDBusConnection bus = accessibilityBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no AT-SPI bus\n");
        return 1;
    }
    Listener listener;
    const QString object = QStringLiteral("org.a11y.atspi.Event.Object");
    // The empty service and path match every sender, so signals from all applications on the bus
    // arrive. The slots are connected before the registry is asked for events, so none that follow
    // the request are missed.
    for (const char *signal : {"PropertyChange", "StateChanged", "ChildrenChanged", "TextChanged",
                               "TextCaretMoved", "TextSelectionChanged", "SelectionChanged",
                               "VisibleDataChanged", "RowInserted", "RowDeleted", "Announcement"})
        bus.connect(QString(), QString(), object, QString::fromLatin1(signal), &listener,
                    SLOT(received(QDBusMessage)));
    for (const char *signal : {"Activate", "Deactivate", "Create", "Destroy"})
        bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Window"),
                    QString::fromLatin1(signal), &listener, SLOT(received(QDBusMessage)));
    bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus"),
                &listener, SLOT(received(QDBusMessage)));
    // Applications may hold events back until the registry knows a listener for them. Each call
    // waits for its reply, so the requests have been dealt with before "listening" is printed.
    for (const char *events : {"object:", "window:", "focus:"})
        bus.call(QDBusMessage::createMethodCall(
                     QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                     QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"))
                 << QString::fromLatin1(events));

    // A signal handler may call write() but not Qt, so it sends one byte and the event loop does
    // the quitting. The pair must exist before the handler is installed, or an early signal would
    // write to descriptor 0.
    socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe);
    std::signal(SIGTERM, [](int) { (void)!write(stopPipe[0], "x", 1); });
    QSocketNotifier stop(stopPipe[1], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    // Printed after the handler is in place, so a SIGTERM sent on seeing this line still gives the
    // counts. Without the flush the line would wait in the buffer when stdout is a pipe or a file.
    std::printf("listening\n");
    std::fflush(stdout);
    application.exec();
    for (auto it = listener.counts.cbegin(); it != listener.counts.cend(); ++it)
        std::printf("  %-32s %8d\n", qPrintable(it.key()), it.value());
    std::printf("  text carried %lld characters\n", static_cast<long long>(listener.textBytes));
    return 0;
}

#include "screenreader.moc"
