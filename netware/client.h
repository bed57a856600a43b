// The NetWare client operations the collector and the restorer call, with the
// names their messages use. Behind this header is the emulated network
// (one SQLite file, see storage.h); nothing above it knows that.
//
// Every operation returns a completion code (codes.h), 0 for success, and can
// be made to fail by a fault stored in the network under the operation name
// given in its comment. Names and paths are bytes of the workstation's code
// page (437). Paths are VOLUME:DIR\...\NAME with DOS 8.3 names unless an
// operation says otherwise; a path never leaves its volume: ".." components
// and over-long names are refused with a completion code.
//
// Path checks, before anything is looked up: "." or ".." components give
// 0x8980; a path over 255 bytes or a component over 12 gives 0x8984; a path
// without a volume or with an empty component in the middle gives 0x899C
// (invalid path), as does a component that does not exist; a volume the
// server does not have gives 0x8998. A backslash after the colon and one at
// the end are optional, '/' reads as '\', case is ignored. A connection
// that is not attached gives 0x8801; any operation before a successful
// nw_init_client gives 0x8836; a failure of the network file itself 0x88FF.
// A fault's path is the call's full path in the form VOLUME:DIR\NAME.
//
// The client is process state and single-threaded, as the programs are: one
// network per process, opened by nw_init_client and held by the client until
// nw_shutdown_client; every call from the one thread. Nothing is thrown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "codes.h"
#include "path_limits.h"

// An object ID as the server delivers it (four bytes, never swapped). The
// supervisor is 00 00 00 01 and [Public] 01 00 00 FF on every server.
using nw_object_id = std::array<uint8_t, 4>;
// A bindery object type as delivered: the little-endian reading of its two
// bytes (type 1, a user, arrives as bytes 00 01 and reads 0x0100).
using nw_object_type = uint16_t;

// nw_path_limit (path_limits.h) is the longest path any operation takes.

using nw_connection = uint16_t;
using nw_directory_handle = uint8_t;
using nw_context = int32_t;

// ---- client, locale, unicode tables ------------------------------------

// What a program will do on the network: only read it (QVSAVE without ZAP
// mode, a comparison), or change it too.
enum class nw_access { read, change };

// Opens the network (NWSIM_NETWORK, else $HOME/.nwsim/network.db) and checks
// that the client is loaded. Non-zero when the file is missing, foreign,
// corrupt or the client is unloaded, and for nw_access::change when the
// network cannot be written. Fault: client-init.
//
// For nw_access::read a network that cannot be written (a read-only file
// system, an immutable or read-only file) is opened for reading: every
// change then fails with 0x88FF, except the primary connection, which is
// workstation state and is kept in the process for the run (the network
// keeps the one it had).
nw_code nw_init_client(nw_access access = nw_access::change);

// Why the last nw_init_client failed, as one line naming the network file
// (without a line end): the file missing (and how to make one), damaged,
// read-only, of another schema version, not a network, the workstation's
// client set unloaded, or a fault on client-init. Empty after a success.
std::string nw_client_problem();

// Closes the network that nw_init_client opened and forgets the process's
// context and directory handles; the next nw_init_client starts afresh.
void nw_shutdown_client();

// Between calls the client keeps reading one view of the network for a few
// milliseconds (other programs' changes are seen by the first call made
// 10 ms after they were committed; changes through other connections of
// the process at once). A program about to wait outside a client call (for
// its user, or on output a reader may hold up) calls this first: the view
// is let go at once, so while it waits it keeps no other program from
// folding its log into the network file. The next call takes a new view.
// session_init_client has the keyboard and the console call it.
void nw_client_idle();

struct nw_locale {
  int country_code = 1;
  int code_page = 437;
};
// Fault: locale.
nw_code nw_get_locale(nw_locale& locale);

// 0 when the workstation's unicode tables are present for that pair.
// Fault: NWInitUnicodeTables.
nw_code NWInitUnicodeTables(int country_code, int code_page);
void NWFreeUnicodeTables();

// ---- NDS context and names ---------------------------------------------

constexpr int DCK_NAME_CONTEXT = 3;

// The program's context: handle 0. Failure gives an error value instead of
// a handle (-328). Its name context starts as the workstation's.
// Fault: NWDSCreateContext (the code becomes the returned value).
nw_context NWDSCreateContext();
nw_code NWDSFreeContext(nw_context context);

// Key DCK_NAME_CONTEXT only. Faults: NWDSGetContext, NWDSSetContext.
nw_code NWDSGetContext(nw_context context, int key, std::string& value);
nw_code NWDSSetContext(nw_context context, int key, std::string_view value);

// Local (no server call): the full typed name. A leading dot makes a name
// complete from the root; any other is relative to the context's name
// context. Typeless components are typed by the default rule (one component:
// O; otherwise leftmost CN, rightmost O, others OU). "[Root]" and "[Public]"
// stay as they are; "[Supervisor]" is an ordinary name (O=[Supervisor]).
// Fails (nds_invalid_name) only on a malformed name. Fault: NWDSCanonicalizeName.
nw_code NWDSCanonicalizeName(nw_context context, std::string_view name, std::string& canonical);

// The typed distinguished name from the root (CN=Admin.OU=IT.O=Acme); the
// supervisor gives "[Supervisor]", [Public] gives "[Public]". -601 when the ID
// names nothing on that server, and for every ID on a bindery server (no
// Directory Services there). Fault: NWDSMapIDToName (path-less; its ID).
nw_code NWDSMapIDToName(nw_context context, nw_connection connection, const nw_object_id& id,
                        std::string& name);

// The ID the named object has on that server (name read as by
// NWDSCanonicalizeName, matched without case; "[Public]" and "[Supervisor]"
// give the fixed IDs). -601 when there is none and on a bindery server, -610
// for a malformed name. Fault: NWDSMapNameToID (its ID: the one found).
nw_code NWDSMapNameToID(nw_context context, nw_connection connection, std::string_view name,
                        nw_object_id& id);

// ---- connections ---------------------------------------------------------

// The connection of an attached server of exactly that (upper-case) name;
// 0x880F when the workstation is not attached to it. Fault: connection-by-name.
nw_code nw_connection_by_name(std::string_view server_name, nw_connection& connection);

// The workstation's primary connection (state kept in the network, so it
// survives the run); 0x8831 when there is none. Faults: get-primary, set-primary.
nw_code nw_get_primary_connection(nw_connection& connection);
nw_code nw_set_primary_connection(nw_connection connection);

// ---- bindery ---------------------------------------------------------------

// Name (at most 47 characters) and type of a bindery object by ID; 0x89FC
// when no object has that ID (also [Public], which no bindery holds). The
// supervisor is "SUPERVISOR", a user. On an NDS server the bindery emulation
// answers for the tree's users and groups, by the value of their leftmost
// component in upper case; other NDS objects give 0x89FC.
// Fault: NWGetObjectName (its ID).
nw_code NWGetObjectName(nw_connection connection, const nw_object_id& id, std::string& name,
                        nw_object_type& type);

// The ID of a bindery object by name and type (1 user, 2 group, as plain
// numbers; name case ignored); 0x89FC when there is none. On an NDS server
// the tree's user or group whose leftmost value is that name (the first made
// when several are). Fault: bindery-id-by-name (its ID: the one found).
nw_code nw_bindery_id_by_name(nw_connection connection, std::string_view name, uint16_t type,
                              nw_object_id& id);

// ---- directory handles -------------------------------------------------------

// A handle for an existing directory path (relative to handle 0: a full
// VOLUME:PATH; relative to another handle of the same server otherwise).
// 0x899C for a path that does not exist or names a file, 0x8998 for an
// unknown volume, 0x899B for a bad base handle, 0x899D when all 255 handles
// are in use. Handles live in the process only; effective_rights (when
// given) receives 0xFF. Deallocating an unknown handle gives 0x899B.
// Faults: NWAllocTemporaryDirectoryHandle, NWDeallocateDirectoryHandle.
nw_code NWAllocTemporaryDirectoryHandle(nw_connection connection, nw_directory_handle base,
                                        std::string_view path, nw_directory_handle& handle,
                                        uint8_t* effective_rights);
nw_code NWDeallocateDirectoryHandle(nw_connection connection, nw_directory_handle handle);

// ---- trustees ------------------------------------------------------------------

struct nw_trustee {
  nw_object_id id{};
  uint16_t rights = 0;
};
constexpr int nw_trustees_per_scan = 20;

// Up to 20 trustees of the entry at path per call. sequence is 0 before the
// first call and is carried between calls; it stays right when trustees are
// removed between two calls (nothing skipped or repeated). 0x899C when no
// more trustees (count then 0) and for a path that does not exist.
// Fault: NWScanForTrustees.
nw_code NWScanForTrustees(nw_connection connection, nw_directory_handle handle,
                          std::string_view path, uint32_t& sequence, uint16_t& count,
                          std::array<nw_trustee, nw_trustees_per_scan>& batch);

// Adds the object as trustee with the mask at the end of the list, or
// replaces its rights in place. 0x89FC when the ID names no object on that
// server (an ID of another server, [Public] on a bindery server). One
// transaction. Fault: NWAddTrustee (its path and ID).
nw_code NWAddTrustee(nw_connection connection, nw_directory_handle handle, std::string_view path,
                     const nw_object_id& id, uint16_t rights);

// Removes one trustee, keeping the others' order; 0x89FE when the object is
// not a trustee there, 0x8998 for an unknown volume. One transaction.
// Fault: remove-trustee (its path and ID).
nw_code nw_remove_trustee(nw_connection connection, nw_directory_handle handle,
                          std::string_view path, const nw_object_id& id);

// ---- directory entries -------------------------------------------------------

struct nw_entry_info {
  uint32_t sequence = 0;   // the entry's search sequence (for NWSetDirEntryInfo)
  uint8_t attributes = 0;  // 0x01 read-only, 0x02 hidden, 0x04 system, 0x10 dir, 0x20 archive
  std::string name;        // DOS 8.3 name
  nw_object_id owner{};    // 00 00 00 00 when the entry has no owner
  uint16_t inherited_rights = 0x01FB;
  uint32_t size = 0;
};

// Change bits of NWSetDirEntryInfo: the run writes both together (0x1010).
constexpr uint32_t nw_change_owner = 0x0010;
constexpr uint32_t nw_change_irm = 0x1000;

// Entry information from the directory of handle. With an empty pattern it
// is the entry of the directory the handle designates itself (the volume
// root included). Otherwise the first entry matching pattern (DOS wildcards)
// after sequence (0xFFFFFFFF: from the start); search_attributes 0 finds
// plain files, 0x10 adds directories, 0x02/0x04 hidden/system. info.sequence
// is the entry's own sequence for NWSetDirEntryInfo (sequence receives it
// too). 0x89FF when nothing matches, 0x899B for a bad handle (handle 0
// included). Fault: NWScanDirEntryInfo (its path: the handle's directory and
// the pattern).
nw_code NWScanDirEntryInfo(nw_connection connection, nw_directory_handle handle,
                           uint16_t search_attributes, uint32_t& sequence, std::string_view pattern,
                           nw_entry_info& info);

// Writes owner (change bit 0x0010) and inherited rights mask (0x1000) of the
// entry with that sequence in the directory of handle (or the directory
// itself); search_attributes are not needed to find it. 0x898E when the
// entry is in use, 0x89FF when no such entry is there, 0x899B for a bad
// handle. One transaction. Fault: NWSetDirEntryInfo (its ID: the new owner
// when the owner bit is set).
nw_code NWSetDirEntryInfo(nw_connection connection, nw_directory_handle handle,
                          uint16_t search_attributes, uint32_t sequence, uint32_t change_bits,
                          const nw_entry_info& info);

// The long name of the entry a path designates (its last part), from name
// space 0 (DOS) into 4 (LONG; 0 gives the DOS name); the volume root has the
// empty name. 0x89BF when the volume has no LONG name space (or for other
// name spaces). Fault: long-name.
nw_code nw_long_name(nw_connection connection, nw_directory_handle handle, std::string_view path,
                     int from_name_space, int to_name_space, std::string& name);

// Creates one directory (its parent must exist) with a valid 8.3 name, which
// is also its long name; no owner and the inherited rights mask 0x01FB (the
// rights mask argument is not used). 0x8992 when the name exists there,
// 0x899C for a missing parent or a name that is not 8.3. One transaction.
// Fault: create-directory.
nw_code nw_create_directory(nw_connection connection, nw_directory_handle handle,
                            std::string_view path, uint8_t rights_mask);

// ---- workstation file system (redirected to the primary connection) ---------

// One entry of a find first / find next search: its private state, the
// attribute byte, modification time and date, size and 8.3 name.
struct find_record {
  uint64_t search_state[4] = {};
  std::string search_path;  // the search's VOLUME:DIR\PATTERN, kept for find_next
  uint8_t attributes = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
  std::string name;
};

// Searches VOLUME:DIR\PATTERN on the primary connection. attributes: 0
// plain files (read-only and archive included); 0x02 adds hidden, 0x04
// system, 0x10 directories. Returns 0 and the first / next match in the
// directory's creation order, non-zero when there is none (0x89FF; also when
// the directory does not exist) or without a primary connection (0x8831).
// Each record holds its own search, so searches may be nested; a search
// stays on the server it started on. Faults: find-first, find-next (their
// path is the search's VOLUME:DIR\PATTERN).
int find_first(std::string_view path_pattern, uint16_t attributes, find_record& record);
int find_next(find_record& record);

// Whether a file VOLUME:PATH can be opened for reading on the primary
// connection (opened and closed at once). 0 when it can; 0x899C when no file
// is there (a directory is not a file), 0x8831 without a primary connection.
// Fault: open-file.
int open_for_reading(std::string_view path);

// ---- the changes a program asked for (a test seam) ---------------------------

// Every call of an operation that can change the network (NWAddTrustee,
// nw_remove_trustee, NWSetDirEntryInfo, nw_create_directory,
// nw_set_primary_connection) is counted when it is made, whatever it
// returns, so that a test can show what a program asked to change. With the
// environment variable NWSIM_CHANGE_LOG naming a file, each such call also
// appends one line with the operation's name to it; the file is opened and
// closed for each line, so the log is whole however the program ends.
uint64_t nw_change_requests();
