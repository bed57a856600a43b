// The client's start, locale, unicode tables, NDS context and names, and
// connections. See client.h.

#include <cstdio>

#include "client_state.h"
#include "nds_names.h"

namespace {

// Reads the first column of the first row the query gives. False covers no client, a statement
// that cannot be had and a query without a row alike; value is then untouched.
bool read_workstation_int(const sql_text& column_sql, int64_t& value) {
  network_store* store = client_store();
  if (store == nullptr) return false;
  statement_use use(store_statement(*store, column_sql));
  if (!use || use.step() != 1) return false;
  value = column_int(use.statement, 0);
  return true;
}

// Canonical names kept per name context before the cache starts over.
constexpr size_t canonical_names_kept = 4096;

// The store's one line about a file it could not open, as a sentence: a
// line of "network file ..." starts with a capital, a missing file says
// how to make one.
std::string network_problem_line(std::string error, store_open_error kind) {
  // Indexing is in range, since the prefix has just matched; a message that begins otherwise keeps
  // its first letter.
  if (error.starts_with("network file ")) error[0] = 'N';
  // The hint has to go on before the full stop that closes the sentence.
  if (kind == store_open_error::missing) error += " (nwsim init or nwsim demo makes one)";
  return error + ".";
}

// A completion code as the programs print one, "0x8836 (34870)".
std::string code_text(nw_code code) {
  // The longest 32-bit result has 24 characters, so 32 is enough. A negative code shows its two's
  // complement in hex: -328 prints as "0xfffffeb8 (-328)".
  char text[32];
  std::snprintf(text, sizeof text, "0x%x (%d)", static_cast<unsigned>(code), code);
  return text;
}

// The missing client is tested first, so a call before nw_init_client answers nw_client_not_loaded
// whatever handle it passes. Handle 0 is accepted only while a context is open; an error value
// that NWDSCreateContext returned instead of a handle is therefore refused here.
nw_code check_context(nw_context context) {
  if (client_store() == nullptr) return nw_client_not_loaded;
  if (context != 0 || !client_state().context_open) return nds_invalid_context;
  return nw_success;
}

}  // namespace

// ---- process state ------------------------------------------------------------------

client_process_state client_state_instance;

// Null until nw_init_client has opened a network and again after nw_shutdown_client. The state
// keeps ownership; callers only borrow the pointer.
network_store* client_store() {
  return client_state().store.get();
}

// The part of the cache that this connection's own commits can make stale. Servers, volumes,
// paths, objects, IDs and names stay.
void client_cache::clear_changing() {
  primary.reset();
  chunks.clear();
}

// Empties the contents but leaves data_version and commit_count as they were; client_reads sets
// those stamps itself.
void client_cache::clear() {
  clear_changing();
  servers.clear();
  volumes.clear();
  paths.clear();
  objects.clear();
  ids.clear();
  canonical_names.clear();
}

// Constructed at the top of an operation, before it looks at the cache: takes or keeps the store's
// view and drops whatever that view has outdated. Without a store it does nothing, so the
// operation still has to test for one.
client_reads::client_reads() {
  client_process_state& state = client_state();
  network_store* store = state.store.get();
  if (store == nullptr) return;
  client_cache& cache = state.cache;
  // The view comes first: cached values are compared with the very version that the following
  // statements will read.
  const store_snapshot snapshot = store->hold_view(snapshot_age_ns);
  // A negative version never counts as a match, even against an equal negative stamp, so the cache
  // is emptied on each call until a version can be read.
  if (snapshot.data_version != cache.data_version || snapshot.data_version < 0) {
    // Another program changed the file (or it could not be read): nothing
    // read before holds.
    cache.clear();
    cache.data_version = snapshot.data_version;
  }
  if (store->commit_count() != cache.commit_count) {
    // A commit of this connection the caches were not brought up to.
    cache.clear_changing();
    cache.commit_count = store->commit_count();
  }
}

client_reads::~client_reads() = default;

// A cheap test that may say true needlessly but says false only without a client or when the list
// read at the current data_version is empty.
bool faults_armed() {
  const client_process_state& state = client_state();
  if (!state.store) return false;
  const fault_cache& faults = state.faults;
  // Not yet read at this data_version: only fire_fault can tell.
  if (!faults.loaded || faults.data_version != state.cache.data_version) return true;
  return !faults.faults.empty();
}

// Gives 0 without a client, which looks like "no fault"; operations test client_store() themselves
// to report that case.
nw_code client_fault(const fault_call& call) {
  network_store* store = client_store();
  if (store == nullptr) return 0;
  return fire_fault(*store, client_state().faults, call, client_state().cache.data_version);
}

// On success server points into the cache and stays good only until the cache is cleared, which a
// later client_reads may do; copy what must last longer. Failures leave server alone and are not
// cached, so an unknown connection is looked up again each time.
nw_code connection_server(nw_connection connection, const server_record*& server) {
  network_store* store = client_store();
  if (store == nullptr) return nw_client_not_loaded;
  client_cache& cache = client_state().cache;
  auto known = cache.servers.find(connection);
  if (known != cache.servers.end()) {
    server = &known->second;
    return nw_success;
  }
  server_record found_server;
  const lookup found = find_server_by_connection(*store, connection, found_server);
  if (found == lookup::failed) return nw_store_failure;
  if (found == lookup::missing) return nw_invalid_connection;
  server = &cache.servers.emplace(connection, std::move(found_server)).first->second;
  return nw_success;
}

nw_code primary_server(const server_record*& server) {
  if (client_store() == nullptr) return nw_client_not_loaded;
  client_cache& cache = client_state().cache;
  // Put back on every call because clearing the cache also drops primary; without this the run's
  // own choice would give way to the one stored in the network.
  if (client_state().own_primary) cache.primary = client_state().own_primary;
  if (!cache.primary) {
    int64_t primary = 0;
    if (!read_workstation_int("SELECT primary_connection FROM workstation WHERE id = 1", primary)) {
      return nw_store_failure;
    }
    cache.primary = static_cast<uint16_t>(primary);
  }
  // 0 is the stored form of "none", and it is cached like any other value.
  if (*cache.primary == 0) return nw_no_primary_connection;
  const nw_code code = connection_server(*cache.primary, server);
  // A stored number whose server is no longer found counts as having no primary: with 3 stored and
  // no server on connection 3, the caller gets nw_no_primary_connection, not
  // nw_invalid_connection.
  return code == nw_invalid_connection ? nw_no_primary_connection : code;
}

void nw_client_idle() {
  if (network_store* store = client_store()) store->end_reads();
}

// May be called without an open network. The problem text is left alone, so nw_client_problem can
// still explain a failed start afterwards.
void nw_shutdown_client() {
  client_process_state& state = client_state();
  state.store.reset();
  state.own_primary.reset();
  state.faults = fault_cache{};
  // A fresh object rather than clear(), so the version stamps of the closed network go too.
  state.cache = client_cache{};
  state.context_open = false;
  state.name_context.clear();
  state.handles = {};
}

// ---- client, locale, unicode tables -----------------------------------------------------

nw_code nw_init_client(nw_access access) {
  // A second start closes the network of the first, even if the new one then fails to open.
  nw_shutdown_client();
  client_state().problem.clear();
  const std::string path = default_network_path();
  std::string error;
  store_open_error kind = store_open_error::none;
  network_handle store = open_network(
      path, error, &kind, access == nw_access::read ? store_access::read : store_access::change);
  if (!store) {
    client_state().problem = network_problem_line(error, kind);
    return nw_client_not_loaded;
  }
  // The store must be in the state before the next steps: client_reads, the fault check and
  // read_workstation_int all reach it through there.
  client_state().store = std::move(store);
  client_reads reads;
  // Tested before client_loaded, so an armed fault gives its own code even when the client is
  // unloaded too. Each failure from here on shuts the client down again, leaving no half-started
  // state.
  if (const nw_code code = check_fault("client-init"); code != 0) {
    nw_shutdown_client();
    client_state().problem = "Network file " + path + ": a fault on client-init gives " +
                             code_text(code) + " (nwsim fault clear client removes it).";
    return code;
  }
  int64_t loaded = 0;
  if (!read_workstation_int("SELECT client_loaded FROM workstation WHERE id = 1", loaded)) {
    nw_shutdown_client();
    client_state().problem = "Network file " + path + " cannot be read.";
    return nw_client_not_loaded;
  }
  if (loaded == 0) {
    nw_shutdown_client();
    client_state().problem = "Network file " + path +
                             ": the workstation's client is unloaded (nwsim client loaded "
                             "loads it).";
    return nw_client_not_loaded;
  }
  return nw_success;
}

std::string nw_client_problem() {
  return client_state().problem;
}

nw_code nw_get_locale(nw_locale& locale) {
  client_reads reads;
  if (client_store() == nullptr) return nw_client_not_loaded;
  if (const nw_code code = check_fault("locale"); code != 0) return code;
  int64_t country = 0;
  int64_t code_page = 0;
  // Both values are read before either is stored, so a failure leaves the caller's locale as it
  // was.
  if (!read_workstation_int("SELECT country_code FROM workstation WHERE id = 1", country) ||
      !read_workstation_int("SELECT code_page FROM workstation WHERE id = 1", code_page)) {
    return nw_store_failure;
  }
  locale.country_code = static_cast<int>(country);
  locale.code_page = static_cast<int>(code_page);
  return nw_success;
}

nw_code NWInitUnicodeTables(int country_code, int code_page) {
  client_reads reads;
  if (client_store() == nullptr) return nw_client_not_loaded;
  if (const nw_code code = check_fault("NWInitUnicodeTables"); code != 0) return code;
  int64_t present = 0;
  int64_t country = 0;
  int64_t page = 0;
  if (!read_workstation_int("SELECT unicode_present FROM workstation WHERE id = 1", present) ||
      !read_workstation_int("SELECT country_code FROM workstation WHERE id = 1", country) ||
      !read_workstation_int("SELECT code_page FROM workstation WHERE id = 1", page)) {
    return nw_store_failure;
  }
  // Both numbers must equal the workstation's: with 1 and 437 stored, asking for 1 and 850 reports
  // the tables as missing.
  if (present == 0 || country != country_code || page != code_page) {
    return nw_unicode_tables_missing;
  }
  return nw_success;
}

// NWInitUnicodeTables only compares values and keeps nothing, so there is nothing to release.
void NWFreeUnicodeTables() {}

// ---- NDS context and names -------------------------------------------------------------------

nw_context NWDSCreateContext() {
  client_reads reads;
  if (client_store() == nullptr) return nds_context_creation;
  if (const nw_code code = check_fault("NWDSCreateContext"); code != 0) return code;
  network_store& store = *client_store();
  statement_use use(store_statement(store, "SELECT context FROM workstation WHERE id = 1"));
  if (!use || use.step() != 1) return nds_context_creation;
  // Taken as stored, without the canonicalising that NWDSSetContext does.
  client_state().name_context = column_text(use.statement, 0);
  // Cached canonical names are keyed by the name alone, so they must go whenever the name context
  // is replaced.
  client_state().cache.canonical_names.clear();
  client_state().context_open = true;
  return 0;
}

// Touches process state only, hence no client_reads and no fault. Freeing twice gives
// nds_invalid_context.
nw_code NWDSFreeContext(nw_context context) {
  if (const nw_code code = check_context(context); code != 0) return code;
  client_state().context_open = false;
  client_state().name_context.clear();
  client_state().cache.canonical_names.clear();
  return nw_success;
}

nw_code NWDSGetContext(nw_context context, int key, std::string& value) {
  client_reads reads;
  if (const nw_code code = check_context(context); code != 0) return code;
  if (const nw_code code = check_fault("NWDSGetContext"); code != 0) return code;
  if (key != DCK_NAME_CONTEXT) return nds_invalid_context;
  value = client_state().name_context;
  return nw_success;
}

nw_code NWDSSetContext(nw_context context, int key, std::string_view value) {
  client_reads reads;
  if (const nw_code code = check_context(context); code != 0) return code;
  if (const nw_code code = check_fault("NWDSSetContext"); code != 0) return code;
  if (key != DCK_NAME_CONTEXT) return nds_invalid_context;
  std::string canonical;
  // Worked out in a local first: a malformed value leaves the old name context and its cached
  // names in force.
  if (const nw_code code = nds_canonicalize_context(value, canonical); code != 0) return code;
  client_state().name_context = std::move(canonical);
  client_state().cache.canonical_names.clear();
  return nw_success;
}

nw_code NWDSCanonicalizeName(nw_context context, std::string_view name, std::string& canonical) {
  client_reads reads;
  if (const nw_code code = check_context(context); code != 0) return code;
  if (const nw_code code = check_fault("NWDSCanonicalizeName"); code != 0) return code;
  return canonical_name(name, canonical);
}

nw_code canonical_name(std::string_view name, std::string& canonical) {
  // Canonicalising is pure for a name context; the collector asks for the
  // same few names over and over.
  client_process_state& state = client_state();
  auto& known = state.cache.canonical_names;
  // The exact bytes are the key, so spellings that differ only in case take separate entries.
  const std::string key(name);
  auto found = known.find(key);
  if (found != known.end()) {
    canonical = found->second;
    return nw_success;
  }
  const nw_code code = nds_canonicalize(name, state.name_context, canonical);
  // Failures are not remembered; a malformed name is worked out anew each time.
  if (code != nw_success) return code;
  // At 4096 entries the whole cache is dropped, and the new name becomes its only entry.
  if (known.size() >= canonical_names_kept) known.clear();
  known.emplace(key, canonical);
  return nw_success;
}

// ---- connections -------------------------------------------------------------------------------

nw_code nw_connection_by_name(std::string_view server_name, nw_connection& connection) {
  client_reads reads;
  network_store* store = client_store();
  if (store == nullptr) return nw_client_not_loaded;
  server_record server;
  const lookup found = find_server(*store, server_name, server);
  if (found == lookup::failed) return nw_store_failure;
  // The fault check follows the lookup so that a fault can be tied to the server's ID; a server
  // not found is passed as 0. A fault hides the not-attached answer.
  if (const nw_code code =
          check_fault("connection-by-name", found == lookup::found ? server.id : 0);
      code != 0) {
    return code;
  }
  // A server can be known to the network yet have connection 0, which means not attached.
  if (found == lookup::missing || server.connection == 0) return nw_not_attached;
  connection = server.connection;
  return nw_success;
}

nw_code nw_get_primary_connection(nw_connection& connection) {
  client_reads reads;
  if (client_store() == nullptr) return nw_client_not_loaded;
  const server_record* server = nullptr;
  const nw_code located = primary_server(server);
  // server is set only when located is 0, so the test guards the null pointer. A matching fault
  // wins over a failed lookup.
  if (const nw_code code = check_fault("get-primary", located == 0 ? server->id : 0); code != 0) {
    return code;
  }
  if (located != 0) return located;
  connection = server->connection;
  return nw_success;
}

nw_code nw_set_primary_connection(nw_connection connection) {
  // Comes before every check, so a request that fails for want of a client is counted too.
  note_change_request("set-primary");
  client_reads reads;
  network_store* store = client_store();
  if (store == nullptr) return nw_client_not_loaded;
  const server_record* server = nullptr;
  const nw_code attached = connection_server(connection, server);
  if (const nw_code code = check_fault("set-primary", attached == 0 ? server->id : 0); code != 0) {
    return code;
  }
  if (attached != 0) return attached;
  if (store->read_only()) {
    // Workstation state the network cannot keep: kept for the run.
    client_state().own_primary = connection;
    // Makes the choice visible at once; own_primary restores it after the cache is cleared.
    client_state().cache.primary = connection;
    return nw_success;
  }
  store_transaction transaction(*store);
  if (!transaction.ok()) return nw_store_failure;
  {
    // The inner block ends the statement's use before the transaction commits.
    statement_use use(
        store_statement(*store, "UPDATE workstation SET primary_connection = ? WHERE id = 1"));
    if (!use) return nw_store_failure;
    use.bind_int(1, connection);
    // step() gives 1 for a row, as the reads above expect; an UPDATE yields none, so only 0 is
    // success.
    if (use.step() != 0) return nw_store_failure;
  }
  if (!transaction.commit()) return nw_store_failure;
  // Only after the commit, so a failed write leaves the cached primary matching the network.
  cached_primary_changed(connection);
  return nw_success;
}
