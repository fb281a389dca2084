-- The link database: partners and notification templates. All fields are text.
PRAGMA journal_mode=WAL;
CREATE TABLE links (
  page        TEXT,
  email       TEXT,
  name        TEXT,
  code        TEXT,
  done        TEXT,
  datechecked TEXT
);
CREATE TABLE mail (
  header TEXT,
  footer TEXT
);
-- The check history, as the program adds it to a file made without it
-- (src/store/addedtables.h holds the same statements).
CREATE TABLE IF NOT EXISTS checks (
  partner     INTEGER NOT NULL,
  page        TEXT,
  checked_at  TEXT NOT NULL,
  outcome     TEXT NOT NULL,
  http_status INTEGER,
  final_url   TEXT,
  redirects   INTEGER,
  bytes       INTEGER,
  ms          INTEGER,
  flags       TEXT
);
CREATE INDEX IF NOT EXISTS checks_by_partner ON checks (partner);
CREATE TRIGGER IF NOT EXISTS checks_go_with_partner AFTER DELETE ON links
BEGIN DELETE FROM checks WHERE partner = old.rowid; END;
INSERT INTO mail (header, footer) VALUES (
  'Hello,' || char(13,10) || char(13,10) ||
  'while checking our link exchange we could not find the link to our site that you agreed to carry on your page.' || char(13,10) ||
  'Please put our link back on your page, with the code we agreed on.',
  'Thank you for exchanging links with us.' || char(13,10) || char(13,10) ||
  'Best regards,' || char(13,10) || 'The webmaster'
);
-- Replies and bounced notifications that the mail reader tied to a partner. The
-- program adds this table (and its index and trigger) to a file made without it.
CREATE TABLE mail_events (
  partner     INTEGER NOT NULL,
  email       TEXT NOT NULL,
  received_at TEXT NOT NULL,
  kind        TEXT NOT NULL,
  file        TEXT NOT NULL
);
CREATE UNIQUE INDEX mail_events_once ON mail_events (partner, kind, file);
CREATE TRIGGER mail_events_of_deleted_partner AFTER DELETE ON links
  BEGIN DELETE FROM mail_events WHERE partner = old.rowid; END;
