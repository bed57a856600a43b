// What the network store's own files share (storage.cpp,
// storage_transactions.cpp); nothing outside them uses it.
#pragma once

#include "storage.h"

// Counts the commits of the store's connection from now on (commit_count,
// store_commit_epoch).
void watch_commits(network_store& store);

// Begins the read transaction of the view held (store_hold_snapshot); the
// data_version read in it becomes the view's. False when it cannot be had.
bool begin_snapshot_reads(network_store& store);
