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
