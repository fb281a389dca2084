// One "Get mail" into a message folder, for the kill trial of the reader's tests:
//   getmail_run <mail folder> <pop host> <user> <password> <CA file>
// Exits 0 when the session ended well, 1 otherwise.
#include "reader/fetchedmessages.h"
#include "reader/mailfetch.h"
#include "reader/popaccount.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    setPopTrustedCertificates(args.at(5));
    MailFetch::Request request;
    QString reason;
    if (!popAccountFor(args.at(2), args.at(3), args.at(4), &request.account, &reason))
        return 2;
    request.mailFolder = args.at(1);
    FetchedMessages fetched(request.mailFolder + QStringLiteral("/.uidl"));
    MailFetch fetch(&fetched);
    QObject::connect(&fetch, &MailFetch::finished, &app, [&](bool ok, const QString &message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        app.exit(ok ? 0 : 1);
    });
    fetch.start(request);
    return app.exec();
}
