#pragma once

#include <QtGlobal>

#include <functional>

class Cursor;
class ImportFileReader;

// What an import of a partner import file came to.
struct ImportResult
{
    // The whole file was read: every pair of lines became a record.
    bool complete = false;
    // A pair was read, so the cursor has been used for new records.
    bool started = false;
    // The row identities of the records stored first and last, or -1 when none was.
    qint64 firstStored = -1;
    qint64 lastStored = -1;
};

// How far an import has come: the lines read, and where that is in the file's text
// (position of size). Called between two transactions; false ends the import there, as
// a failure does.
using ImportProgressSink = std::function<bool(qsizetype linesRead, qsizetype position, qsizetype size)>;

// Adds a record to the cursor's table for each pair of lines the reader gives, page
// then e-mail address, until the reader is at its end (complete) or a failure ends the
// import: an odd line without its pair, or a record that cannot be stored. The records
// go in one by one, through one statement prepared once, into the cursor's table
// whatever record source the cursor has, and join its selection; a record once stored
// stays stored, whatever follows. They are committed in transactions of many records,
// between which progress is told. The cursor raises no signals meanwhile and is left
// browsing once a pair has been read; where it stands then is the caller's to decide.
ImportResult importPartners(Cursor &cursor, ImportFileReader &reader,
                            const ImportProgressSink &progress = {});
