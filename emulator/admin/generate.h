// Large, deterministic trees for benchmarks and load tests: a volume filled
// with directories and files, owners, inherited rights masks and trustees,
// all drawn from one fixed pseudo-random sequence (splitmix64) seeded by the
// caller, so the same options always build the same tree.
//
// Shape: `directories` directories in all, breadth first over `depth`
// levels below the volume's root (every directory above the last level has
// the same number of subdirectories, the smallest that holds them all, until
// the count is reached), and `files` files in each of them (the root gets
// directories only). Creation order is breadth first: a directory's
// subdirectories, then its files.
//
// Names: on a volume with the LONG name space, directories are "WORD N"
// ("Projects 3"), files mostly "WORD N.ext" ("Minutes 12.doc") and one in
// four an 8.3 name ("FILE0012.TXT"); on a volume without it, 8.3 names
// ("DIR00003", "FILE0012.TXT"). N counts from 1 within the directory, so
// every name is new there; the DOS names of a new directory are kept in
// memory, so no entry needs a look-up in the store to get one.
//
// Facts: every entry but about one in sixteen is owned by one of the
// server's users; about one in eight has an inherited rights mask other than
// the default; the share `trustee_share` of entries get one to three
// trustees among the server's users and groups. When the server has no
// users (or no groups), twenty users (five groups) are made first: on an
// NDS server CN=User01 ... (CN=Group01 ...) in OU=Generated below the tree's
// first organization (O=Generated when there is none), on a bindery server
// USER01 ... (GROUP01 ...).
//
// The whole tree is one transaction (a savepoint inside the caller's), with
// its insert statements prepared once.
// Part of the admin face: failures are admin_results (admin.h), and the
// store is used from one thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "admin.h"

struct generate_options {
  uint64_t directories = 100;
  uint64_t files = 10;              // in each directory
  uint32_t depth = 3;               // levels below the root
  uint32_t trustee_share = 300000;  // in millionths: 300000 is 0.3
  uint64_t seed = 1;
};

// Bounds that keep names and counts within what the names can number.
constexpr uint64_t generate_max_directories = 9999999;
constexpr uint64_t generate_max_files = 9999999;
constexpr uint64_t generate_max_entries = 100000000;
constexpr uint32_t generate_max_depth = 100;

struct generate_summary {
  uint64_t directories = 0;
  uint64_t files = 0;
  uint64_t trustees = 0;
  uint64_t entries_with_trustees = 0;
  uint64_t users = 0;  // the server's users and groups used
  uint64_t groups = 0;
  uint64_t users_made = 0;
  uint64_t groups_made = 0;
};

// Adds the generated tree to the volume's root. Fails (changing nothing)
// for an unknown server or volume, counts outside the bounds, a depth of 0
// or no directories, a share above one million, a name that already exists
// in the root, or a store failure.
admin_result admin_generate(network_store& network, std::string_view server,
                            std::string_view volume, const generate_options& options,
                            generate_summary& summary);
