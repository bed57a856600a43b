// The admin API's faults: adding, clearing and listing them.
#include "admin_internal.h"

// Checks that need no store run first, so a malformed fault is refused before a transaction
// starts. Optional parts that aren't given are stored as NULL, not as 0 or empty text.
admin_result admin_add_fault(network_store& network, const fault_spec& fault) {
  if (!is_fault_operation(fault.operation)) {
    return admin_result::failure("unknown operation \"" + fault.operation +
                                 "\" (nwsim help lists them)");
  }
  if (fault.code == 0) return admin_result::failure("a fault needs a code other than 0");
  if (fault.times && *fault.times == 0) {
    return admin_result::failure("a fault needs --times of at least 1");
  }
  const std::string glob = normalized_path(fault.path_glob);
  return in_transaction(network, [&]() -> admin_result {
    // 0 stands for a client fault, which belongs to no server. It is stored as NULL, the value
    // admin_clear_faults matches for the client scope.
    int64_t server_id = 0;
    if (!fault.client) {
      server_record server;
      admin_result result;
      if (!admin_find_server(network, fault.server, server, result)) return result;
      server_id = server.id;
    }
    static constexpr sql_text sql =
        "INSERT INTO fault (server, operation, path_glob, object_id, code, times) "
        "VALUES (?, ?, ?, ?, ?, ?)";
    statement_use use(store_statement(network, sql));
    if (!use) return store_failed(network);
    if (server_id == 0) {
      use.bind_null(1);
    } else {
      use.bind_int(1, server_id);
    }
    use.bind_text(2, fault.operation);
    // Tests the normalized text, so a glob that normalizes to nothing is stored as NULL too.
    if (glob.empty()) {
      use.bind_null(3);
    } else {
      use.bind_text(3, glob);
    }
    if (fault.object_id) {
      use.bind_int(4, *fault.object_id);
    } else {
      use.bind_null(4);
    }
    use.bind_int(5, fault.code);
    if (fault.times) {
      use.bind_int(6, *fault.times);
    } else {
      use.bind_null(6);
    }
    if (use.step() != 0) return store_failed(network);
    return admin_result::success();
  });
}

// The everything flag wins over client, and a server is looked up only when neither is set.
// Clearing one server leaves client faults in place, since a NULL server never equals the bound
// id. Finding nothing to delete still counts as success.
admin_result admin_clear_faults(network_store& network, const fault_scope& scope) {
  return in_transaction(network, [&]() -> admin_result {
    static constexpr sql_text all_sql = "DELETE FROM fault";
    static constexpr sql_text client_sql = "DELETE FROM fault WHERE server IS NULL";
    static constexpr sql_text server_sql = "DELETE FROM fault WHERE server = ?";
    const bool one_server = !scope.everything && !scope.client;
    const sql_text& sql = scope.everything ? all_sql : scope.client ? client_sql : server_sql;
    server_record server;
    if (one_server) {
      admin_result result;
      if (!admin_find_server(network, scope.server, server, result)) return result;
    }
    statement_use use(store_statement(network, sql));
    if (!use) return store_failed(network);
    // Only the one-server statement has a placeholder, so the other two must not be bound.
    if (one_server) use.bind_int(1, server.id);
    if (use.step() != 0) return store_failed(network);
    return admin_result::success();
  });
}

admin_result admin_list_faults(network_store& network, std::vector<fault_view>& faults) {
  store_read_scope reads(network);
  std::vector<fault_record> records;
  // Emptied before the read, so after a failure the caller holds no stale faults.
  faults.clear();
  if (!read_faults(network, records)) return store_failed(network);
  for (fault_record& record : records) {
    // The values fill fault_view by position, so their order must follow its fields. The first
    // marks a client fault, using server 0 as admin_add_fault does. The strings can be moved
    // because records is local and isn't used again.
    faults.push_back({record.server == 0, std::move(record.server_name),
                      std::move(record.operation), std::move(record.path_glob), record.object_id,
                      record.code, record.times});
  }
  return admin_result::success();
}
