/*
 * Turns the command line into a CliArguments, or into one line that says why it cannot be run.
 * parseArguments() lets the Qt parser split the line, settles help and version, then hands the
 * rest to readCheck() or readTransfer(), depending on the command word. Both return an empty
 * string when all is well, and their text becomes the error field. A caller looks at that field
 * first, since the others may be half filled when it is set.
 */
#include "cli/cliarguments.h"

#include <QCommandLineParser>

namespace {

// The upper bound of --jobs and --per-host alike.
constexpr int maxJobs = 256;

// The parser and the readers share these definitions, so an option's name is written once. A new
// option has to be added to list(), or the parser reports it as unknown, and to ofCheck() if
// export and import are to refuse it. ofCheck() returns pointers into this object, which must
// outlive them. A value name such as N or FILE is what makes an option take a value.
struct Options
{
    QCommandLineOption all{QStringLiteral("all")};
    QCommandLineOption pending{QStringLiteral("pending")};
    QCommandLineOption notified{QStringLiteral("notified")};
    QCommandLineOption sendMail{QStringLiteral("send-mail")};
    QCommandLineOption includeCode{QStringLiteral("include-code")};
    QCommandLineOption jobs{QStringLiteral("jobs"), {}, QStringLiteral("N")};
    QCommandLineOption perHost{QStringLiteral("per-host"), {}, QStringLiteral("N")};
    QCommandLineOption json{QStringLiteral("json")};
    QCommandLineOption junit{QStringLiteral("junit"), {}, QStringLiteral("FILE")};
    QCommandLineOption csv{QStringLiteral("csv"), {}, QStringLiteral("FILE")};
    QCommandLineOption folder{QStringLiteral("folder"), {}, QStringLiteral("DIR")};
    QCommandLineOption quiet{QStringLiteral("quiet")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringLiteral("version")};

    QList<QCommandLineOption> list() const
    {
        return {all,  pending, notified, sendMail, includeCode, jobs, perHost,
                json, junit,   csv,      folder,   quiet,       help, version};
    }
    // The options only a check takes.
    QList<const QCommandLineOption *> ofCheck() const
    {
        return {&all, &pending, &notified, &sendMail, &includeCode, &jobs, &perHost, &json, &junit};
    }
};

// An option that is not given leaves *value at its default and counts as success. Text that is no
// int, a number too large for one included, fails through ok; 0 and 257 fail through the range.
bool readCount(const QCommandLineParser &parser, const QCommandLineOption &option, int *value, QString *error)
{
    if (!parser.isSet(option))
        return true;
    const QString text = parser.value(option);
    bool ok = false;
    const int number = text.toInt(&ok);
    // The typed text is filled in last, so that a %1 or %2 inside it is not taken for a
    // placeholder.
    if (!ok || number < 1 || number > maxJobs) {
        *error = QStringLiteral("--%1 takes a number from 1 to %2, not \"%3\"")
                     .arg(option.names().constFirst())
                     .arg(maxJobs)
                     .arg(text);
        return false;
    }
    *value = number;
    return true;
}

QString readCheck(const QCommandLineParser &parser, const Options &o, CliArguments &a)
{
    if (parser.isSet(o.csv))
        return QStringLiteral("--csv belongs to export and import");
    // Each option counts once however often it is typed: --all --all gives 1 and passes, --all
    // --pending gives 2 and is refused.
    const int sets = int(parser.isSet(o.all)) + int(parser.isSet(o.pending)) + int(parser.isSet(o.notified));
    if (sets == 0)
        return QStringLiteral("say which partners to check: --all, --pending or --notified");
    if (sets > 1)
        return QStringLiteral("check one set of partners: --all, --pending or --notified");
    a.run.selection = parser.isSet(o.pending) ? RunSelection::Pending
        : parser.isSet(o.notified)            ? RunSelection::Notified
                                              : RunSelection::All;
    a.run.sendMail = parser.isSet(o.sendMail);
    a.run.includeCode = parser.isSet(o.includeCode);
    QString error;
    // The second count is read only when the first was good, so the error is that of --jobs when
    // both are wrong.
    if (!readCount(parser, o.jobs, &a.run.limits.jobs, &error)
        || !readCount(parser, o.perHost, &a.run.limits.perHost, &error))
        return error;
    a.json = parser.isSet(o.json);
    a.junitFile = parser.value(o.junit);
    // An empty name, as in --junit=, passes the parser. Unrefused, it would look the same as no
    // report asked for.
    if (parser.isSet(o.junit) && a.junitFile.isEmpty())
        return QStringLiteral("--junit needs the name of the file to write");
    return {};
}

QString readTransfer(const QCommandLineParser &parser, const Options &o, CliArguments &a,
                     const QString &command)
{
    // Refuses the check's options instead of ignoring them. The first in the order of ofCheck() is
    // named, not the first typed: export --json --jobs 4 complains about --jobs. --folder and
    // --quiet are not in that list and pass.
    for (const QCommandLineOption *option : o.ofCheck()) {
        if (parser.isSet(*option))
            return QStringLiteral("--%1 is no option of %2").arg(option->names().constFirst(), command);
    }
    a.csvFile = parser.value(o.csv);
    if (a.csvFile.isEmpty())
        return QStringLiteral("%1 needs --csv FILE").arg(command);
    return {};
}

// Why the parser refused the arguments, in the program's words.
QString parseError(const QCommandLineParser &parser, const Options &o, const QStringList &arguments)
{
    // Unknown names come without their dashes, which are put back by length: x is shown as -x, and
    // xy as --xy even if it was typed with one dash.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("unknown option %1%2")
            .arg(unknown.first().size() == 1 ? "-" : "--", unknown.first());
    // The one other refusal: an option that takes a value came last.
    for (const QCommandLineOption &option : o.list()) {
        // The last name is the long one where an option has two. Both dash forms are compared
        // because the parser takes either; the size test keeps the program's own name from being
        // compared. A line ending in --junit gives "--junit needs FILE".
        const QString name = option.names().constLast();
        if (!option.valueName().isEmpty() && arguments.size() > 1
            && (arguments.constLast() == QLatin1String("--") + name
                || arguments.constLast() == QLatin1String("-") + name))
            return QStringLiteral("--%1 needs %2").arg(name, option.valueName());
    }
    // A value given to an option that takes none, as in --json=1, is told in the parser's own
    // words.
    return parser.errorText();
}

}

CliArguments parseArguments(const QStringList &arguments)
{
    CliArguments a;
    const Options o;
    QCommandLineParser parser;
    // Makes -json mean --json; by default Qt would read it as the four short options j, s, o and
    // n. It has to be set before parse().
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(o.list());
    // parse() only reports a failure, where process() would print its own message and end the
    // program.
    if (!parser.parse(arguments)) {
        a.error = parseError(parser, o, arguments);
        return a;
    }
    // Help and version win over whatever else the line holds, a wrong command word included, but
    // not over an option the parser refused above.
    if (parser.isSet(o.help)) {
        a.command = CliArguments::Command::Help;
        return a;
    }
    if (parser.isSet(o.version)) {
        a.command = CliArguments::Command::Version;
        return a;
    }
    a.folder = parser.value(o.folder);
    a.quiet = parser.isSet(o.quiet);
    const QStringList words = parser.positionalArguments();
    if (words.size() > 1) {
        a.error = QStringLiteral("one command at a time, not \"%1\"").arg(words.join(u' '));
        return a;
    }
    // No word at all gives an empty string, which means the check, the default of command. The
    // check has no word of its own: "check --all" is refused as an unknown command.
    const QString command = words.value(0);
    if (command.isEmpty()) {
        a.error = readCheck(parser, o, a);
    } else if (command == QLatin1String("export") || command == QLatin1String("import")) {
        a.command = command == QLatin1String("export") ? CliArguments::Command::Export
                                                       : CliArguments::Command::Import;
        a.error = readTransfer(parser, o, a, command);
    } else {
        a.error = QStringLiteral("unknown command \"%1\": export and import are the commands").arg(command);
    }
    return a;
}

// Written by hand, as the option definitions carry no descriptions. The defaults 16 and 2 repeat
// those of RunPages::Limits and the exit statuses repeat those of main.cpp, so a change there has
// to be made here too. The text ends with its own line break.
QString helpText()
{
    return QStringLiteral(
        "Usage: quillox-check --all | --pending | --notified [options]\n"
        "       quillox-check export --csv FILE [--folder DIR] [--quiet]\n"
        "       quillox-check import --csv FILE [--folder DIR] [--quiet]\n"
        "\n"
        "Checks the link partners of Quillox without its window: every partner's page is\n"
        "fetched and searched for the partner's code, the verdict recorded in links.mdb,\n"
        "the check log written and, with --send-mail, the partners whose code is missing\n"
        "notified, as the main window does with Auto-Check Links and Enable Logging.\n"
        "\n"
        "Partners to check (one of them):\n"
        "  --all            every partner, from the first (\"All links\")\n"
        "  --pending        the partners marked P (\"Pending links\")\n"
        "  --notified       the partners marked CM (\"Notified links\")\n"
        "\n"
        "Options:\n"
        "  --send-mail      mail the partners whose code is missing (\"Auto send email\");\n"
        "                   without it nobody is mailed (\"Don't send email\")\n"
        "  --include-code   put the partner's code into the notification (\"Incl.Search code\")\n"
        "  --jobs N         pages in flight at once (default 16)\n"
        "  --per-host N     connections open to one host at once (default 2)\n"
        "  --json           one JSON object per partner on standard output, then a summary\n"
        "  --junit FILE     write a JUnit XML report to FILE\n"
        "  --folder DIR     the application folder (default: the folder of the program)\n"
        "  --quiet          print errors only\n"
        "  -h, --help       print this help\n"
        "  --version        print the version\n"
        "\n"
        "Commands:\n"
        "  export --csv FILE  write every partner to FILE as CSV (UTF-8, a header row)\n"
        "  import --csv FILE  add the partners of FILE, all of them or none\n"
        "\n"
        "Exit status: 0 every partner's code was found, 1 some code was missing or some\n"
        "page failed, 2 the run could not start, 130 and 143 stopped by SIGINT and SIGTERM.\n"
        "See quillox-check(1).\n");
}
