// What the generator's two files share (generate.cpp, the tree;
// generate_objects.cpp, the users and groups it uses). Part of the admin
// face; nothing outside them uses it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "admin_internal.h"
#include "generate.h"

// The IDs owners and trustees are drawn from: the server's users, and its
// users and groups.
struct object_pool {
  std::vector<uint32_t> users;
  std::vector<uint32_t> everyone;  // users and groups
};

// Users and groups for owners and trustees: the server's, or, when it has
// no users (or no groups), new ones (see generate.h). summary counts them.
bool prepare_objects(network_store& store, const server_record& server, object_pool& pool,
                     generate_summary& summary, admin_result& result);

// prefix and the number with leading zeros to width digits.
std::string numbered(std::string_view prefix, uint64_t number, size_t width);
