// Building, changing and reading an emulated network: what nwsim, the tests
// and the benchmarks use to make the networks the programs run against.
//
// Every call returns an admin_result: ok, or one line saying why not. A
// changing call is one transaction of its own, or, between admin_begin and
// admin_commit, part of the caller's: a failed call then undoes only itself,
// and admin_rollback undoes the lot. Names and paths are code page 437 bytes
// (nwsim converts from UTF-8 at its edge).
//
// Paths are VOLUME:DIR\...\NAME with long names ('/' is accepted for '\', a
// backslash after the colon is optional, "VOLUME:" alone is the volume's
// root); a component may also be given by its DOS name. Object names are
// read by the server's kind: on an NDS server NDS names, typed or typeless,
// always from the root ("[Supervisor]" and "[Public]" name the two fixed
// objects); on a bindery server bindery names ("SUPERVISOR" is the
// supervisor). An ID text is 0xHHHHHHHH: the four bytes as the server
// delivers them, first byte first.
//
// The network_handle a caller opens owns the network; a network is used
// from one thread, as the store is (storage.h). Nothing is thrown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codes.h"
#include "faults.h"
#include "storage.h"

struct admin_result {
  std::string error;  // empty on success; otherwise one line, no line end
  bool ok() const { return error.empty(); }
  static admin_result success() { return {}; }
  static admin_result failure(std::string text) { return {std::move(text)}; }
};

// ---- the network file ---------------------------------------------------------

// Opens an existing network (path empty: default_network_path()). On
// failure the handle is null and error holds the one line ("... does not
// exist", "... is not a network file", "... has schema version N, expected
// M", "... is damaged: ...", "... is read-only (...)"), kind says which; the
// file is left untouched. A network that cannot be written opens for
// store_access::read only, and every change on it then fails.
network_handle admin_open(std::string_view path, std::string& error,
                          store_access access = store_access::change,
                          store_open_error* kind = nullptr);

struct init_options {
  std::string tree = "TREE";       // the NDS tree's name
  std::string context = "[Root]";  // the workstation's name context
  bool force = false;              // replace an existing file
};

// A new, empty network for path (path empty: default_network_path()): client
// loaded, unicode tables present, country code 1, code page 437, the given
// tree and name context, no servers. Refused when path exists and force is
// off, or when the context is not a valid NDS name. The new network is built
// in a temporary file and reaches path only through admin_close; dropping
// the handle instead leaves path as it was (nothing half-built remains).
// The default location's directory ($HOME/.nwsim) is made when missing.
network_handle admin_create(std::string_view path, const init_options& options, std::string& error);

// Closes the network. A network made by admin_create is moved to its path
// here (replacing the older file when force was given). A transaction still
// open is rolled back and reported as an error. The handle is null after.
admin_result admin_close(network_handle& network);

// ---- one transaction over many calls --------------------------------------------

admin_result admin_begin(network_store& network);
admin_result admin_commit(network_store& network);
// Undoes everything since admin_begin. Always leaves no transaction open.
void admin_rollback(network_store& network);

// ---- workstation ---------------------------------------------------------------------

admin_result admin_set_client_loaded(network_store& network, bool loaded);
admin_result admin_set_unicode_present(network_store& network, bool present);
// The workstation's NDS name context: "[Root]" or a name read from the root
// (stored in its typed form, e.g. "OU=IT.O=Acme" for "IT.Acme").
admin_result admin_set_context(network_store& network, std::string_view context);

// ---- servers and connections ------------------------------------------------------

// A server (name upper-cased, 1 to 47 characters, no blanks or * ? \ / : . ,
// ; = [ ] " < > |): an NDS server of the tree, or a bindery server. The
// tree's objects get IDs on a new NDS server at once.
admin_result admin_add_server(network_store& network, std::string_view name, bool bindery);

// Attaching gives the lowest free connection number; the first attachment
// while there is no primary connection makes it the primary. Attaching an
// attached server is an error, as is detaching one that is not attached;
// detaching the primary leaves no primary connection.
admin_result admin_attach(network_store& network, std::string_view server);
admin_result admin_detach(network_store& network, std::string_view server);
// server empty: no primary connection. Otherwise it must be attached.
admin_result admin_set_primary(network_store& network, std::string_view server);

// ---- volumes -----------------------------------------------------------------------

// A volume (name upper-cased, 1 to 15 characters) with its root directory,
// with or without the LONG name space.
admin_result admin_add_volume(network_store& network, std::string_view server,
                              std::string_view volume, bool long_names);

// ---- objects -------------------------------------------------------------------------

// An NDS object by its full name (typed or typeless, read from the root).
// object_class empty: by the leftmost type (CN User, O Organization, OU
// Organizational Unit, C Country, L and S Locality). Known classes: User,
// Group, Organization, Organizational Unit, Country, Locality,
// Organizational Role, Profile, Computer, NCP Server, Volume, Directory Map,
// Print Queue, Printer, Print Server (case ignored). The parent container
// must exist (a top-level O or C needs none); the special names are refused.
admin_result admin_add_nds_object(network_store& network, std::string_view name,
                                  std::string_view object_class);

// A bindery object on a bindery server: name upper-cased, 1 to 47
// characters; type 1 user, 2 group, anything else other (not 0).
admin_result admin_add_bindery_object(network_store& network, std::string_view server,
                                      std::string_view name, uint16_t type);

// Pins the ID the named object has on the server (not 0, not the two fixed
// IDs, not another object's ID there). Owners and trustees on that server
// that held the old ID follow the object to the new one.
admin_result admin_pin_object_id(network_store& network, std::string_view server,
                                 std::string_view name, uint32_t id);

// ---- directories and files -----------------------------------------------------------

// Attribute bits an entry can be given (the directory bit follows the kind).
constexpr uint8_t attribute_read_only = 0x01;
constexpr uint8_t attribute_hidden = 0x02;
constexpr uint8_t attribute_system = 0x04;
constexpr uint8_t attribute_directory = 0x10;
constexpr uint8_t attribute_archive = 0x20;

struct entry_options {
  uint8_t attributes = 0;       // read-only, hidden, system, archive
  std::string owner;            // an object name; empty: no owner (ID 0)
  std::optional<uint16_t> irm;  // unset: 0x01FB
  uint32_t size = 0;            // files only
};

// A directory (parents: missing parents too, and an existing directory at
// path is no error; such existing directories are left as they are). The
// long names must be 1 to 255 characters without control characters or
// \ / : * ? " < > |, and not "." or ".."; names are unique in a directory
// without regard to case; the DOS name is generated (dos_names.h).
admin_result admin_make_directory(network_store& network, std::string_view server,
                                  std::string_view path, bool parents,
                                  const entry_options& options);
// A file; its directory must exist.
admin_result admin_make_file(network_store& network, std::string_view server, std::string_view path,
                             const entry_options& options);

// Trustees. rights: the 16-bit mask (see parse_rights_letters). Granting an
// existing trustee replaces its rights in place. Revoking one that is not a
// trustee there is an error.
admin_result admin_grant(network_store& network, std::string_view server, std::string_view path,
                         std::string_view name, uint16_t rights);
// The same by ID, for IDs that name no object (an "unknown" trustee).
admin_result admin_grant_id(network_store& network, std::string_view server, std::string_view path,
                            uint32_t id, uint16_t rights);
admin_result admin_revoke(network_store& network, std::string_view server, std::string_view path,
                          std::string_view name);

// Owner by name, or by ID (0: no owner; any other ID, named or not).
admin_result admin_set_owner(network_store& network, std::string_view server, std::string_view path,
                             std::string_view name);
admin_result admin_set_owner_id(network_store& network, std::string_view server,
                                std::string_view path, uint32_t id);
admin_result admin_set_irm(network_store& network, std::string_view server, std::string_view path,
                           uint16_t irm);
// An entry in use refuses changes of its entry information (0x898E).
admin_result admin_set_busy(network_store& network, std::string_view server, std::string_view path,
                            bool busy);

// ---- faults ------------------------------------------------------------------------------

struct fault_spec {
  bool client = false;                // a fault of the client (any server)
  std::string server;                 // otherwise: calls that go to this server
  std::string operation;              // one of fault_operation_names()
  std::string path_glob;              // empty: any path; * and ? wildcards, case ignored
  std::optional<uint32_t> object_id;  // only calls about this ID
  nw_code code = 0;                   // what the call returns (not 0)
  std::optional<uint32_t> times;      // unset: always; otherwise this many calls (>= 1)
};

// A path glob is matched against the call's path in the form VOLUME:DIR\NAME
// with DOS names, upper case, no backslash after the colon ('/' in the glob
// reads as '\'); '*' also spans backslashes.
admin_result admin_add_fault(network_store& network, const fault_spec& fault);

// Which faults admin_clear_faults removes.
struct fault_scope {
  bool everything = true;  // every fault
  bool client = false;     // else: the client's faults
  std::string server;      // else: this server's faults
};
admin_result admin_clear_faults(network_store& network, const fault_scope& scope);

// ---- reading --------------------------------------------------------------------------------

struct workstation_view {
  bool client_loaded = false;
  bool unicode_present = false;
  int country_code = 1;
  int code_page = 437;
  std::string tree;
  std::string context;
  uint16_t primary_connection = 0;
  std::string primary_server;  // empty when none
};
admin_result admin_read_workstation(network_store& network, workstation_view& view);

struct server_view {
  std::string name;
  bool bindery = false;
  uint16_t connection = 0;  // 0 when not attached
};
// In creation order.
admin_result admin_list_servers(network_store& network, std::vector<server_view>& servers);

struct volume_view {
  std::string name;
  bool long_names = false;
};
admin_result admin_list_volumes(network_store& network, std::string_view server,
                                std::vector<volume_view>& volumes);

struct object_view {
  std::string name;           // NDS: the typed name from the root; bindery: the name
  std::string object_class;   // NDS class; bindery: "user", "group" or "other"
  uint16_t bindery_type = 0;  // bindery objects: the type (1 user, 2 group, ...)
  uint32_t id = 0;            // the ID on the server asked about (0 when none asked)
};
// server empty: the NDS tree's objects (IDs 0). Otherwise the objects that
// have IDs on that server (an NDS server: the tree's; a bindery server: its
// bindery), with those IDs; the two fixed objects are not listed.
admin_result admin_list_objects(network_store& network, std::string_view server,
                                std::vector<object_view>& objects);

struct trustee_view {
  uint32_t id = 0;
  std::string name;  // as admin names read it; empty when the ID names nothing
  uint16_t rights = 0;
};

struct entry_view {
  std::string path;           // full, long names: VOLUME:\DIR\NAME ("VOLUME:" for a root)
  std::string dos_path;       // full, DOS names: VOLUME:DIR\NAME ("VOLUME:" for a root)
  std::string relative_path;  // long names below the listed path ("" for that entry itself)
  int depth = 0;              // 0 for the listed entry itself
  std::string long_name;      // "" for a volume root
  std::string dos_name;       // "" for a volume root
  bool directory = false;
  uint8_t attributes = 0;
  uint32_t owner = 0;      // 0: none
  std::string owner_name;  // empty when none or the ID names nothing
  uint16_t irm = 0x01FB;
  bool in_use = false;
  uint32_t size = 0;
  uint16_t time = 0;  // DOS time and date of the last change
  uint16_t date = 0;
  std::vector<trustee_view> trustees;  // in the server's order
};

// Visits the entry at path (a volume root when path is "VOLUME:") and
// everything below it, depth first: an entry, then its contents in creation
// order. visit returns false to stop early (not an error).
admin_result admin_walk_entries(network_store& network, std::string_view server,
                                std::string_view path,
                                const std::function<bool(const entry_view&)>& visit);

struct fault_view {
  bool client = false;
  std::string server;
  std::string operation;
  std::string path_glob;
  std::optional<uint32_t> object_id;
  nw_code code = 0;
  std::optional<uint32_t> times;  // unset: always
};
admin_result admin_list_faults(network_store& network, std::vector<fault_view>& faults);

// ---- option texts -------------------------------------------------------------------------

// "H S R A" letters, together ("HS") or with commas ("H,S"), case ignored,
// into attribute bits. False on any other character or an empty list.
bool parse_attribute_letters(std::string_view text, uint8_t& attributes);
// Letters of S R W C E M F A (case ignored, any order), or "-" for none.
bool parse_rights_letters(std::string_view text, uint16_t& rights);
// "0xHHHHHHHH" (1 to 8 hex digits after 0x) into an ID.
bool parse_object_id(std::string_view text, uint32_t& id);
// "0xHHHHHHHH" of an ID, eight upper-case digits.
std::string object_id_text(uint32_t id);
