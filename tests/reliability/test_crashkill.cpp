#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// A short crash-kill trial: an All links run over 50 partners, killed three times at
// random moments; the script checks links.mdb against the check log after each kill.
class TestCrashKill : public QObject
{
    Q_OBJECT

private slots:
    void killedRunsKeepTheDatabaseWhole()
    {
        QProcess trials;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLOX_CRASHKILL_RUN"), QStringLiteral(QUILLOX_CRASHKILL_RUN));
        trials.setProcessEnvironment(env);
        trials.setProcessChannelMode(QProcess::MergedChannels);
        trials.start(QStringLiteral("bash"),
                     {QStringLiteral(QUILLOX_SOURCE_DIR "/scripts/crashkill.sh"), QStringLiteral("3"),
                      QStringLiteral("50")});
        QVERIFY(trials.waitForFinished(300000));
        const QByteArray output = trials.readAll();
        QVERIFY2(trials.exitStatus() == QProcess::NormalExit && trials.exitCode() == 0, output.constData());
        QCOMPARE(output.count("): ok: "), 3);
    }
};

QTEST_GUILESS_MAIN(TestCrashKill)
#include "test_crashkill.moc"
