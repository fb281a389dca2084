#pragma once

// What the mail reader needs of the main window, which implements it.
class MailReaderHost
{
public:
    virtual ~MailReaderHost() = default;

    // A check or a run is under way: the partner shown must not change under it.
    virtual bool runInProgress() const = 0;
    // "Show partner": the main window's partner cursor Data1 moves onto the partner
    // with this rowid (re-reading the full list first when the row is not in its
    // selection), and the main window comes forward.
    virtual void showPartner(qint64 row) = 0;
};
