// The rungs of src/: a folder includes only folders on lower rungs (or itself), a file
// of the widget-free library includes no header of src/ui, of a window or of Qt
// Widgets, and the command-line program includes no window at all. Every violation is
// named with its file and line, so that the one who added it sees where to look.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The rung of each folder of src/. A new folder gets its rung here.
const QHash<QString, int> &rungs()
{
    // Folders that share a number shut each other out: fetch and store are both on 2, so neither
    // may include the other. The gaps between folders matter only as order; the numbers also
    // appear in the violation texts that the test rows expect.
    static const QHash<QString, int> table{
        {"base", 1},   {"fetch", 2}, {"store", 2},  {"ui", 3},          {"settings", 4},
        {"log", 5},    {"mail", 5},  {"editor", 5}, {"diagnostics", 5}, {"robot", 5},
        {"reader", 5}, {"check", 6}, {"app", 7},    {"cli", 7},
    };
    return table;
}

// One include directive as found in a source. The order of the fields is part of its use, since
// includesOf() and the rule test fill it by position.
struct Include
{
    QString file; // relative to src/, e.g. "log/checklog.cpp"
    int line = 0;
    QString target; // what stands between the quotes or brackets
    // Chooses the rules that apply: a quoted target with a slash is checked by its folder, one in
    // angle brackets is looked up among Qt Widgets' headers.
    bool quoted = false;
};

// Everything the check needs to know of the tree besides the includes.
struct Tree
{
    // Looked up by plain text, so a path here must be spelled just as Include::file is:
    // "base/clock.cpp", with no "./" or absolute part.
    QSet<QString> coreFiles;   // relative to src/
    // Compared with the target as the directive spells it, which matches when the include is
    // written relative to src/, as in "ui/dialogseam.h".
    QSet<QString> windowFiles; // files of quillox_ui and quillox_gui
    QStringList widgetDirs;    // where Qt Widgets' headers are
};

// The part before the first slash, so "log/checklog.cpp" gives "log". A name without a slash comes
// back whole, which is why callers check for a slash or skip such files first.
QString folderOf(const QString &file)
{
    return file.section(QLatin1Char('/'), 0, 0);
}

// A target spelled "QtWidgets/QLabel" is known by its prefix. A bare "QLabel" has no such mark, so
// it counts as a widget header when a file of that name lies in one of the widget directories;
// "QString" is found in none of them.
bool isWidgetHeader(const Tree &tree, const QString &target)
{
    if (target.startsWith(QLatin1String("QtWidgets/")))
        return true;
    for (const QString &dir : tree.widgetDirs) {
        if (QFileInfo::exists(dir + QLatin1Char('/') + target))
            return true;
    }
    return false;
}

QString where(const Include &include)
{
    return QStringLiteral("src/%1:%2: ").arg(include.file).arg(include.line);
}

// The violations one include makes; empty when it keeps the rungs.
QStringList violations(const Tree &tree, const Include &include)
{
    // One include can break several rules, and each adds its own line.
    QStringList found;
    const QString from = folderOf(include.file);
    // An unknown folder ends the check here: value() would give it rung 0, and each known folder
    // it includes would then be reported as higher.
    if (!rungs().contains(from)) {
        found << where(include) + QStringLiteral("folder %1 has no rung").arg(from);
        return found;
    }
    const bool widget = !include.quoted && isWidgetHeader(tree, include.target);
    if (include.quoted && include.target.contains(QLatin1Char('/'))) {
        const QString to = folderOf(include.target);
        // The same rung is a violation too, hence >=: mail (5) may not include log (5), while log
        // (5) may include base (1). Targets in the own folder pass, and so do those whose first
        // part is no folder of the table.
        if (to != from && rungs().contains(to) && rungs().value(to) >= rungs().value(from))
            found << where(include)
                    + QStringLiteral("%1 (rung %2) includes %3 (rung %4)")
                          .arg(from)
                          .arg(rungs().value(from))
                          .arg(include.target)
                          .arg(rungs().value(to));
        // The rungs alone would let this through: settings (4) stands above ui (3), yet
        // settings/settingsfile.cpp is in the widget-free library and may not take
        // ui/dialogseam.h.
        if (tree.coreFiles.contains(include.file) && tree.windowFiles.contains(include.target))
            found << where(include)
                    + QStringLiteral("a widget-free file includes %1, a header of the windows")
                          .arg(include.target);
        // Needed for ui, which lies below cli (3 against 7). An include of app is on the same rung
        // and so gets two lines, one from the rung rule and one from here.
        if (from == QLatin1String("cli") && (to == QLatin1String("ui") || to == QLatin1String("app")))
            found << where(include)
                    + QStringLiteral("the command-line program includes %1").arg(include.target);
    }
    if (widget && tree.coreFiles.contains(include.file))
        found << where(include) + QStringLiteral("a widget-free file includes <%1>").arg(include.target);
    // Asked by folder and not by library, so the program's files need not be in coreFiles to be
    // held to it.
    if (widget && from == QLatin1String("cli"))
        found << where(include)
                + QStringLiteral("the command-line program includes <%1>").arg(include.target);
    return found;
}

// Reads the file line by line without running the preprocessor, so directives inside an #if count
// whichever branch is built. A file that cannot be opened gives an empty list.
QList<Include> includesOf(const QString &srcDir, const QString &file)
{
    // Group 1 is the opening quote or bracket, group 2 the target. Blanks around the # are
    // allowed, but a line that starts with // does not match.
    static const QRegularExpression directive(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    QList<Include> list;
    QFile source(srcDir + QLatin1Char('/') + file);
    if (!source.open(QIODevice::ReadOnly))
        return list;
    int number = 0;
    while (!source.atEnd()) {
        const QString text = QString::fromUtf8(source.readLine());
        // Counted before the match, so that the first line is 1, as editors number it.
        ++number;
        const QRegularExpressionMatch match = directive.match(text);
        if (match.hasMatch())
            list.append({file, number, match.captured(2), match.captured(1) == QLatin1String("\"")});
    }
    return list;
}

// The files a library is built from, relative to src/, from the list the build wrote.
QSet<QString> librarySources(const QString &library)
{
    QSet<QString> files;
    QFile list(QStringLiteral(QUILLOX_LAYERS_DIR "/%1.sources").arg(library));
    // A missing list gives an empty set and no error here; theBuildListsTheLibraries() is what
    // turns that into a failure.
    if (!list.open(QIODevice::ReadOnly))
        return files;
    const QDir src(QStringLiteral(QUILLOX_SOURCE_DIR));
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line.trimmed());
        if (path.isEmpty())
            continue;
        // Brings each listed path, absolute or relative to src/, to the one spelling the sets use:
        // "log/../base/clock.cpp" becomes "base/clock.cpp".
        const QString relative = src.relativeFilePath(QDir::cleanPath(src.absoluteFilePath(path)));
        // A source outside src/ comes out as "../something" and has no rung, so it is left out.
        if (!relative.startsWith(QLatin1String("..")))
            files.insert(relative);
    }
    return files;
}

Tree realTree()
{
    Tree tree;
    tree.coreFiles = librarySources(QStringLiteral("quillox_core"));
    tree.windowFiles
        = librarySources(QStringLiteral("quillox_ui")) + librarySources(QStringLiteral("quillox_gui"));
    // The build passes the include directories as one string parted by "|"; the ones ending in
    // QtWidgets are kept for isWidgetHeader().
    for (const QString &dir :
         QStringLiteral(QUILLOX_QT_INCLUDE_DIRS).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (dir.endsWith(QLatin1String("QtWidgets")))
            tree.widgetDirs << dir;
    }
    return tree;
}

} // namespace

// The rules are first tried on single made-up includes, then the build's lists are checked to be
// there, and last the rules run over the real sources. The middle test guards the last one, which
// would find fewer violations with empty lists.
class LayersTest : public QObject
{
    Q_OBJECT

private slots:
    void rulesNameTheFileAndLine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QString>("violation");

        QTest::newRow("lower rung") << "log/checklog.cpp"
                                    << "core"
                                    << "base/clock.h" << true << "";
        QTest::newRow("own folder") << "store/cursor.cpp"
                                    << "core"
                                    << "store/cursor.h" << true << "";
        QTest::newRow("higher rung")
            << "store/cursor.cpp"
            << "gui"
            << "app/frmmain.h" << true
            << "src/store/cursor.cpp:7: store (rung 2) includes app/frmmain.h (rung 7)";
        QTest::newRow("same rung")
            << "mail/newmessage.cpp"
            << "gui"
            << "log/checklog.h" << true
            << "src/mail/newmessage.cpp:7: mail (rung 5) includes log/checklog.h (rung 5)";
        QTest::newRow("core takes a window header") << "settings/settingsfile.cpp"
                                                    << "core"
                                                    << "ui/dialogseam.h" << true
                                                    << "src/settings/settingsfile.cpp:7: a widget-free file "
                                                       "includes ui/dialogseam.h, a header of the windows";
        QTest::newRow("core takes a widget")
            << "fetch/inet.cpp"
            << "core"
            << "QLabel" << false << "src/fetch/inet.cpp:7: a widget-free file includes <QLabel>";
        QTest::newRow("window takes a widget") << "ui/recordnavigator.cpp"
                                               << "gui"
                                               << "QLabel" << false << "";
        QTest::newRow("core takes Qt Core") << "fetch/inet.cpp"
                                            << "core"
                                            << "QString" << false << "";
        QTest::newRow("command line takes a widget")
            << "cli/main.cpp"
            << "other"
            << "QtWidgets/QWidget" << false
            << "src/cli/main.cpp:7: the command-line program includes <QtWidgets/QWidget>";
        QTest::newRow("unknown folder")
            << "misc/a.cpp"
            << "core"
            << "base/clock.h" << true << "src/misc/a.cpp:7: folder misc has no rung";
    }

    void rulesNameTheFileAndLine()
    {
        QFETCH(QString, file);
        QFETCH(QString, library);
        QFETCH(QString, target);
        QFETCH(bool, quoted);
        QFETCH(QString, violation);

        // Taken for its widget directories, which the QLabel rows need. Both file sets are
        // replaced, so that the rows do not depend on what the libraries hold.
        Tree tree = realTree();
        tree.coreFiles.clear();
        tree.windowFiles = {QStringLiteral("ui/dialogseam.h"), QStringLiteral("app/frmmain.h")};
        if (library == QLatin1String("core"))
            tree.coreFiles.insert(file);
        const QStringList found = violations(tree, {file, 7, target, quoted});
        // Joining the whole list makes an unexpected second violation fail the row as well.
        QCOMPARE(found.join(QLatin1Char('\n')), violation);
    }

    void theBuildListsTheLibraries()
    {
        const Tree tree = realTree();
        QVERIFY2(tree.coreFiles.contains(QStringLiteral("base/clock.cpp")),
                 "the build wrote no list of quillox_core");
        QVERIFY2(tree.windowFiles.contains(QStringLiteral("ui/dialogseam.h")),
                 "the build wrote no list of quillox_ui");
        QVERIFY2(!tree.widgetDirs.isEmpty(), "Qt Widgets' headers were not found");
    }

    void theTreeKeepsItsRungs()
    {
        const Tree tree = realTree();
        const QString srcDir = QStringLiteral(QUILLOX_SOURCE_DIR);
        QStringList found;
        QDirIterator it(srcDir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        const QDir src(srcDir);
        while (it.hasNext()) {
            const QString file = src.relativeFilePath(it.next());
            // A file directly in src/ has no folder, and folderOf() would take its own name for
            // one.
            if (!file.contains(QLatin1Char('/')))
                continue;
            for (const Include &include : includesOf(srcDir, file))
                found << violations(tree, include);
        }
        // The directory iterator promises no order; sorting groups the lines by file and keeps the
        // message the same from run to run.
        found.sort();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(LayersTest)
#include "test_layers.moc"
