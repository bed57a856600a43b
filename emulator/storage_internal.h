// What the store's own files share (storage.cpp, storage_check.cpp,
// storage_statements.cpp, storage_transactions.cpp): the store's private
// state for opening, creating and installing a file. Nothing outside them
// uses it.
#pragma once

#include <string>

#include "storage.h"

struct store_internals {
  static network_handle make() { return network_handle(new network_store); }
  static sqlite3*& db(network_store& store) { return store.db_; }
  static std::string& path(network_store& store) { return store.path_; }
  static std::string& install_path(network_store& store) { return store.install_path_; }
  static bool& replace_existing(network_store& store) { return store.replace_existing_; }
  static int& log_descriptor(network_store& store) { return store.log_descriptor_; }
  static int& log_pages_started(network_store& store) { return store.log_pages_started_; }
  static void set_read_only(network_store& store, std::string reason) {
    store.read_only_ = true;
    store.read_only_reason_ = std::move(reason);
  }
  // Finalizes every cached statement (before the connection closes).
  static void finalize_statements(network_store& store);
  // Counts the commits of the store's connection from now on
  // (commit_count, store_commit_epoch).
  static void watch_commits(network_store& store);
};

// The store's error as one line: line ends become blanks.
std::string one_line(std::string text);
