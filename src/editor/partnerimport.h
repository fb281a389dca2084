#pragma once

#include <QtGlobal>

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

// Adds a record to the cursor's table for each pair of lines the reader gives, page
// then e-mail address, until the reader is at its end (complete) or a failure ends the
// import: an odd line without its pair, or a record that cannot be stored. The records
// go in one by one through the cursor, whatever record source it has; a record once
// stored stays stored, whatever follows. The cursor raises no signals meanwhile and is
// left browsing once a pair has been read (a record that could not be stored is
// dropped); where it stands then is the caller's to decide.
ImportResult importPartners(Cursor &cursor, ImportFileReader &reader);
