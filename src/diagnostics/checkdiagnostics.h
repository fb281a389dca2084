#pragma once

#include "fetch/fetchdetails.h"
#include "store/checkhistory.h"
#include "diagnostics/linkanalyzer.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// What a check adds to its verdict: a row of the check history for every verdict and
// every failed fetch, and for a found code the link analysis, whose words follow into
// that row when they are known. The check calls it; nothing of the verdict changes.
class CheckDiagnostics : public QObject
{
    Q_OBJECT

public:
    explicit CheckDiagnostics(QObject *parent = nullptr);
    ~CheckDiagnostics() override;

    struct Check
    {
        QString databasePath;
        qint64 partner = -1;
        QString page;             // the partner's page address
        const char *outcome = ""; // CheckHistory::found, missing or failed
        FetchDetails fetch;
        QDateTime when;
        // The verdict's own words (LinkWords::noCode for an empty code): the history
        // keeps them ahead of the analysis's.
        QStringList words;
    };

    // Adds the history row of a check (in the transaction open on the file, which may
    // leave it to the commit thread); no ticket when off, and its number is -1 when the
    // file keeps no history.
    // A found code's row has no flags until its analysis is done; the others have none
    // to get.
    CheckHistory::RowTicket record(const Check &check);

    // Analyses the page of a found code; the words go to shown on this thread, and into
    // the check's row after the verdict's own words with one update, made with one of
    // the next checks' rows (each takes a couple) or a moment later, so that a run
    // commits once per partner.
    void analyse(const QString &databasePath, CheckHistory::RowTicket row, LinkFacts facts,
                 const QStringList &verdictWords, std::function<void(const QStringList &words)> shown);

    // A run calls this before its next partner: it waits while many pages wait.
    void waitForRoom() { m_analyzer.waitForRoom(); }
    LinkAnalyzer &analyzer() { return m_analyzer; }

    // Off, checks add nothing: no history row and no analysis (benchmarks measure a run
    // without them beside one with them).
    void setEnabled(bool on) { m_enabled = on; }
    // Without the analysis, a check still adds its history row, whose flags stay
    // unknown (benchmarks measure the analysis's own share of a run).
    void setAnalysing(bool on) { m_analysing = on; }
    // Whether a found code's words are to come from the analysis.
    bool analyses() const { return m_enabled && m_analysing; }

    // Writes the words that wait for their update now.
    void storeWaitingFlags();

private:
    void storeFlags(qsizetype count);

    struct WaitingFlags
    {
        QString databasePath;
        CheckHistory::RowTicket row;
        QString flags;
    };

    LinkAnalyzer m_analyzer;
    QList<WaitingFlags> m_waitingFlags;
    QTimer m_flagsTimer;
    bool m_enabled = true;
    bool m_analysing = true;
};
