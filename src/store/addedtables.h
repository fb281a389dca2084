#pragma once

// Tables that later versions of the program keep beside the partners and templates.
// The build's schema creates them in a new links.mdb; a file made before them gets
// them when the store first opens it writable, and nothing else in the file changes.
// A file opened read-only goes without them.
namespace AddedTables {

struct Statement
{
    const char *name; // the table, index or trigger the statement creates
    const char *sql;
};

inline constexpr Statement statements[] = {
    // One row per verdict and per failed fetch; newest first is the highest rowid.
    {"checks",
     "CREATE TABLE IF NOT EXISTS checks (\n"
     "  partner     INTEGER NOT NULL,\n"
     "  page        TEXT,\n"
     "  checked_at  TEXT NOT NULL,\n"
     "  outcome     TEXT NOT NULL,\n"
     "  http_status INTEGER,\n"
     "  final_url   TEXT,\n"
     "  redirects   INTEGER,\n"
     "  bytes       INTEGER,\n"
     "  ms          INTEGER,\n"
     "  flags       TEXT\n"
     ")"},
    {"checks_by_partner", "CREATE INDEX IF NOT EXISTS checks_by_partner ON checks (partner)"},
    // A partner's history goes with the partner, whoever deletes it.
    {"checks_go_with_partner",
     "CREATE TRIGGER IF NOT EXISTS checks_go_with_partner AFTER DELETE ON links\n"
     "BEGIN DELETE FROM checks WHERE partner = old.rowid; END"},
    // The replies and bounced notifications the mail reader tied to a partner.
    {"mail_events",
     "CREATE TABLE IF NOT EXISTS mail_events (\n"
     "  partner     INTEGER NOT NULL,\n"
     "  email       TEXT NOT NULL,\n"
     "  received_at TEXT NOT NULL,\n"
     "  kind        TEXT NOT NULL,\n"
     "  file        TEXT NOT NULL\n"
     ")"},
    {"mail_events_once",
     "CREATE UNIQUE INDEX IF NOT EXISTS mail_events_once ON mail_events (partner, kind, file)"},
    {"mail_events_of_deleted_partner",
     "CREATE TRIGGER IF NOT EXISTS mail_events_of_deleted_partner AFTER DELETE ON links\n"
     "  BEGIN DELETE FROM mail_events WHERE partner = old.rowid; END"},
};

}

class QSqlDatabase;

// Creates those of the tables above that db lacks; a statement that fails is skipped.
void createAddedTables(QSqlDatabase &db);
