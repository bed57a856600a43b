// The schema of a network file (version network_schema_version). Changing
// it means a new version number: older files are then refused, not mended.
//
// Object IDs are held as integers whose most significant byte is the first
// byte the server delivers (0x00000001 is the supervisor, 0x010000FF
// [Public]). Names are code page 437 bytes in TEXT columns; NOCASE ignores
// the case of ASCII letters only, as the client does.
//
// entry.last_ordinal is read as "no trustee of the entry gets this ordinal
// or a lower one again": a new trustee's ordinal is one above both it and
// every ordinal the entry's trustees have, and removing a trustee raises it
// to the ordinal taken away. Files that hold the last ordinal given out in
// it (as older ones do) read the same way.
// The schema text only; the store (storage.h) writes it into new files.
#pragma once

inline constexpr const char* network_schema_sql = R"sql(
CREATE TABLE workstation (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  client_loaded INTEGER NOT NULL,
  unicode_present INTEGER NOT NULL,
  country_code INTEGER NOT NULL,
  code_page INTEGER NOT NULL,
  tree TEXT NOT NULL,
  context TEXT NOT NULL,
  primary_connection INTEGER NOT NULL DEFAULT 0
);
INSERT INTO workstation VALUES (1, 1, 1, 1, 437, 'TREE', '[Root]', 0);

CREATE TABLE server (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  bindery INTEGER NOT NULL,
  connection INTEGER UNIQUE,   -- NULL while not attached
  next_id INTEGER NOT NULL     -- the next object ID to try on this server
);

CREATE TABLE volume (
  id INTEGER PRIMARY KEY,
  server INTEGER NOT NULL REFERENCES server(id),
  name TEXT NOT NULL,
  long_names INTEGER NOT NULL,
  root INTEGER,
  UNIQUE (server, name)
);

CREATE TABLE entry (
  id INTEGER PRIMARY KEY,      -- also the entry's search sequence
  volume INTEGER NOT NULL REFERENCES volume(id),
  parent INTEGER REFERENCES entry(id),  -- NULL for a volume's root
  dos_name TEXT NOT NULL,
  long_name TEXT NOT NULL,
  attributes INTEGER NOT NULL,
  owner INTEGER NOT NULL DEFAULT 0,
  irm INTEGER NOT NULL DEFAULT 507,
  in_use INTEGER NOT NULL DEFAULT 0,
  size INTEGER NOT NULL DEFAULT 0,
  time INTEGER NOT NULL DEFAULT 0,
  date INTEGER NOT NULL DEFAULT 0,
  last_ordinal INTEGER NOT NULL DEFAULT 0  -- the last trustee ordinal given out
);
CREATE INDEX entry_by_parent ON entry (parent);
CREATE UNIQUE INDEX entry_by_dos_name ON entry (parent, dos_name);
CREATE UNIQUE INDEX entry_by_long_name ON entry (parent, long_name COLLATE NOCASE);

CREATE TABLE trustee (
  entry INTEGER NOT NULL REFERENCES entry(id),
  ordinal INTEGER NOT NULL,    -- order of the list; never reused while the entry lives
  object INTEGER NOT NULL,     -- the object ID on the entry's server
  rights INTEGER NOT NULL,
  PRIMARY KEY (entry, ordinal),
  UNIQUE (entry, object)
);

CREATE TABLE object (
  id INTEGER PRIMARY KEY,
  server INTEGER REFERENCES server(id),  -- NULL: an object of the NDS tree
  name TEXT NOT NULL COLLATE NOCASE,     -- NDS: typed name from the root; bindery: the name
  class TEXT NOT NULL,                   -- NDS class; '' in a bindery
  type INTEGER NOT NULL,                 -- bindery type (NDS: 1 User, 2 Group, 0 other)
  leaf TEXT NOT NULL COLLATE NOCASE      -- NDS: value of the leftmost component
);
CREATE UNIQUE INDEX nds_object_by_name ON object (name) WHERE server IS NULL;
CREATE UNIQUE INDEX bindery_object_by_name ON object (server, name, type)
  WHERE server IS NOT NULL;
CREATE INDEX nds_object_by_leaf ON object (leaf, type) WHERE server IS NULL;

CREATE TABLE object_id (
  server INTEGER NOT NULL REFERENCES server(id),
  object INTEGER NOT NULL REFERENCES object(id),
  value INTEGER NOT NULL,
  PRIMARY KEY (server, value),
  UNIQUE (server, object)
);

CREATE TABLE fault (
  id INTEGER PRIMARY KEY,
  server INTEGER REFERENCES server(id),  -- NULL: a fault of the client
  operation TEXT NOT NULL,
  path_glob TEXT,                        -- NULL: any path
  object_id INTEGER,                     -- NULL: any object
  code INTEGER NOT NULL,
  times INTEGER                          -- NULL: always
);
)sql";
