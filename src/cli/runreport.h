#pragma once

#include "check/checkrun.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>

// What quillox-check tells of a run: the progress on standard error (a line redrawn in
// place on a terminal, a plain status line every 5 seconds anywhere else), the
// partners whose code is missing or whose page failed, or with --json one JSON object
// per partner and a summary on standard output, the JUnit report, the errors, and the
// exit status. Quiet, only the errors are told (and the JSON asked for).
class RunReport : public QObject
{
    Q_OBJECT

public:
    struct Choices
    {
        bool json = false;
        QString junitFile;
        bool quiet = false;
    };

    RunReport(Choices choices, int total, QObject *parent = nullptr);
    ~RunReport() override;

    void partnerChecked(const PartnerOutcome &outcome);
    // The end of the run: the summary and the JUnit report. False when the report
    // could not be written (the reason is told).
    bool finish(bool stopped);
    // 0 every partner's code found, 1 some missing or failed.
    int exitStatus() const { return m_missing + m_failed > 0 ? 1 : 0; }

    // A line on standard error, the progress line kept below it.
    void error(const QString &text);

    // How often the status line comes when standard error is not a terminal.
    static constexpr int statusIntervalMs = 5000;

private:
    QString progressText() const;
    void drawProgress();
    void clearProgress();
    void printOut(const QByteArray &line);
    void printJson(const PartnerOutcome &outcome);
    void printSummaryJson(bool stopped, double seconds);
    bool writeJunit(double seconds, QString *error) const;

    Choices m_choices;
    int m_total = 0;
    QList<PartnerOutcome> m_outcomes; // for the JUnit report
    int m_found = 0;
    int m_missing = 0;
    int m_failed = 0;
    int m_mailSent = 0;
    int m_mailFailed = 0;
    QElapsedTimer m_clock;
    bool m_terminal = false; // standard error is a terminal
    bool m_progressShown = false;
    QElapsedTimer m_lastDrawn;
    QTimer m_statusTimer;
};
