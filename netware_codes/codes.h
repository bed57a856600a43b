// Completion codes of the NetWare client operations. 0 is success. NetWare's
// own codes are kept where the programs test them; NDS operations return
// negative NDS codes; the codes of the emulation's own failures are named
// here once. One code can have two names where NetWare gives it two
// meanings (0x899C: no more trustees in a scan, an invalid path elsewhere).
// Below both faces: the programs, the client face and the emulator include
// it. Constants only.
#pragma once

#include <cstdint>

// One type for both kinds: printed with "0x%x (%d)" a NetWare code reads
// 0x899c (35228), an NDS code 0xfffffda7 (-601).
using nw_code = int32_t;

constexpr nw_code nw_success = 0;

// NetWare completion codes.
constexpr nw_code nw_invalid_connection = 0x8801;
constexpr nw_code nw_not_attached = 0x880F;  // no connection to that server
constexpr nw_code nw_no_primary_connection = 0x8831;
constexpr nw_code nw_entry_in_use = 0x898E;  // file or directory busy
constexpr nw_code nw_no_such_volume = 0x8998;
constexpr nw_code nw_bad_directory_handle = 0x899B;
constexpr nw_code nw_no_more_entries = 0x899C;     // a scan found no more trustees
constexpr nw_code nw_invalid_path = 0x899C;        // the same code for a path: invalid, or missing
constexpr nw_code nw_invalid_name_space = 0x89BF;  // LONG name space not loaded
constexpr nw_code nw_no_such_object = 0x89FC;
constexpr nw_code nw_trustee_not_found = 0x89FE;
constexpr nw_code nw_no_files_found = 0x89FF;   // search found nothing
constexpr nw_code nw_name_too_long = 0x8984;    // a component or path over its limit
constexpr nw_code nw_access_denied = 0x8980;    // refused path ("..", leaving the volume)
constexpr nw_code nw_name_exists = 0x8992;      // create: the name is taken there
constexpr nw_code nw_no_more_handles = 0x899D;  // every directory handle is in use

// Client-level failures.
constexpr nw_code nw_client_not_loaded = 0x8836;  // no client / no usable network file
constexpr nw_code nw_unicode_tables_missing = 0x887E;
constexpr nw_code nw_store_failure = 0x88FF;  // the network file failed (I/O, corrupt)

// NDS codes.
constexpr nw_code nds_no_such_entry = -601;
constexpr nw_code nds_invalid_name = -610;  // "illegal DS name"
constexpr nw_code nds_no_such_value = -602;
constexpr nw_code nds_context_creation = -328;  // 0xFEB8 as 16 bits
constexpr nw_code nds_invalid_context = -303;
