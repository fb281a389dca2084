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
INSERT INTO mail (header, footer) VALUES (
  'Hello,' || char(13,10) || char(13,10) ||
  'while checking our link exchange we could not find the link to our site that you agreed to carry on your page.' || char(13,10) ||
  'Please put the following code back on your page:',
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
