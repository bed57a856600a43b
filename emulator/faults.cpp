// The fault table as the client operations consult it. See faults.h.
#include "faults.h"

#include "volume_paths.h"

namespace {

char fold(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// read_faults appends, hence the clear. After a failed read the list may hold some rows, but
// loaded is false, so the next fire_fault reads it again.
bool load(network_store& store, fault_cache& cache) {
  cache.faults.clear();
  cache.loaded = read_faults(store, cache.faults);
  return cache.loaded;
}

// Each field that is set narrows the fault; a server of 0, no object ID or an empty glob leaves
// that side open. path is the normalized form of call.path.
bool applies(const fault_record& fault, const fault_call& call, const std::string& path) {
  if (fault.operation != call.operation) return false;
  if (fault.server != 0 && fault.server != call.server) return false;
  if (fault.object_id && fault.object_id != call.object_id) return false;
  // A fault with a glob needs a call with a path: even "*" does not apply to a call that has none.
  if (!fault.path_glob.empty() && (call.path.empty() || !glob_match(fault.path_glob, path))) {
    return false;
  }
  return true;
}

// Takes one use of a counted fault. False when none is left.
bool use_up(network_store& store, int64_t id) {
  static constexpr sql_text take_sql =
      "UPDATE fault SET times = times - 1 WHERE id = ? AND times > 0";
  static constexpr sql_text drop_sql = "DELETE FROM fault WHERE id = ? AND times = 0";
  store_transaction transaction(store);
  if (!transaction.ok()) return false;
  {
    statement_use use(store_statement(store, take_sql));
    if (!use) return false;
    use.bind_int(1, id);
    // No changed row means the last use was already taken. The count has to be read before the
    // delete runs and replaces it.
    if (use.step() != 0 || store.changes() == 0) return false;
  }
  {
    statement_use use(store_statement(store, drop_sql));
    if (!use) return false;
    use.bind_int(1, id);
    if (use.step() != 0) return false;
  }
  return transaction.commit();
}

}  // namespace

bool read_faults(network_store& store, std::vector<fault_record>& faults) {
  // The left join keeps faults that name no server. The order matters too: fire_fault takes the
  // first fault that applies, so the lowest ID wins.
  static constexpr sql_text sql =
      "SELECT fault.id, ifnull(fault.server, 0), ifnull(server.name, ''), fault.operation, "
      "ifnull(fault.path_glob, ''), fault.object_id, fault.code, fault.times "
      "FROM fault LEFT JOIN server ON fault.server = server.id ORDER BY fault.id";
  statement_use use(store_statement(store, sql));
  if (!use) return false;
  int row;
  while ((row = use.step()) == 1) {
    fault_record fault;
    fault.id = column_int(use.statement, 0);
    fault.server = column_int(use.statement, 1);
    fault.server_name = column_text(use.statement, 2);
    fault.operation = column_text(use.statement, 3);
    fault.path_glob = column_text(use.statement, 4);
    if (!column_is_null(use.statement, 5)) {
      fault.object_id = static_cast<uint32_t>(column_int(use.statement, 5));
    }
    fault.code = static_cast<nw_code>(column_int(use.statement, 6));
    // A null count leaves times unset, which fire_fault reads as a fault that never runs out.
    if (!column_is_null(use.statement, 7)) {
      fault.times = static_cast<uint32_t>(column_int(use.statement, 7));
    }
    faults.push_back(std::move(fault));
  }
  // The loop also ends on an error, so only a final 0 means that the whole table was read.
  return row == 0;
}

// Walks both texts and, on a mismatch, returns to the latest '*' and lets it swallow one more
// character. For *.TXT against a.b.txt the first dot fails at b, and the retries move on to the
// second dot. Unlike in DOS matching, '?' needs a character here.
bool glob_match(std::string_view glob, std::string_view text) {
  size_t g = 0;
  size_t t = 0;
  size_t star = std::string_view::npos;
  size_t resume = 0;
  while (t < text.size()) {
    // A '*' in the glob is kept out of the literal comparison, so a '*' in the text cannot use it
    // up as an ordinary character.
    if (g < glob.size() && (glob[g] == '?' || (glob[g] != '*' && fold(glob[g]) == fold(text[t])))) {
      ++g;
      ++t;
    } else if (g < glob.size() && glob[g] == '*') {
      star = g++;
      resume = t;
    } else if (star != std::string_view::npos) {
      g = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  // Trailing stars may match nothing; anything else left in the glob means the text was too short.
  return g == glob.size();
}

nw_code fire_fault(network_store& store, fault_cache& cache, const fault_call& call,
                   int64_t data_version) {
  // The table is read again only when data_version differs from the one last seen or the previous
  // read failed.
  if (!cache.loaded || data_version != cache.data_version) {
    cache.data_version = data_version;
    if (!load(store, cache)) return 0;
  }
  if (cache.faults.empty()) return 0;
  const std::string path = call.path.empty() ? std::string() : normalized_path(call.path);
  int restarts = 0;
  for (size_t i = 0; i < cache.faults.size(); ++i) {
    const fault_record& fault = cache.faults[i];
    if (!applies(fault, call, path)) continue;
    // A fault without a count fires without writing to the store.
    if (!fault.times) return fault.code;
    // Copied now because the reload below replaces the list that fault refers into.
    const nw_code code = fault.code;
    const bool used = use_up(store, fault.id);
    // Our own change does not move data_version: read the table again.
    load(store, cache);
    if (used) return code;
    // Used up by another program meanwhile (or the file failed): look again
    // from the start, a couple of times at most.
    if (++restarts > 2) return 0;
    // The loop's ++i wraps this round to 0, so the reloaded list is searched from its start. The
    // third failed take returns 0 instead.
    i = static_cast<size_t>(-1);
  }
  return 0;
}

const std::vector<std::string_view>& fault_operation_names() {
  // Built once on first use and kept until the program ends, so callers may hold on to the
  // reference and the views.
  static const std::vector<std::string_view> names = {
      "client-init",
      "locale",
      "NWInitUnicodeTables",
      "NWDSCreateContext",
      "NWDSGetContext",
      "NWDSSetContext",
      "connection-by-name",
      "get-primary",
      "set-primary",
      "NWAllocTemporaryDirectoryHandle",
      "NWDeallocateDirectoryHandle",
      "NWDSCanonicalizeName",
      "NWScanForTrustees",
      "NWDSMapIDToName",
      "NWGetObjectName",
      "remove-trustee",
      "NWScanDirEntryInfo",
      "long-name",
      "NWDSMapNameToID",
      "bindery-id-by-name",
      "create-directory",
      "NWAddTrustee",
      "NWSetDirEntryInfo",
      "find-first",
      "find-next",
      "open-file",
  };
  return names;
}

bool is_fault_operation(std::string_view name) {
  for (std::string_view known : fault_operation_names()) {
    // The comparison is exact, case included.
    if (known == name) return true;
  }
  return false;
}
