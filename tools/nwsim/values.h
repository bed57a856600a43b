// Parsers of the values nwsim's commands take, with the one-line error a
// user sees. The letter and ID forms themselves are the network's (admin.h);
// these add the texts that say what was wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codes.h"

// RIGHTS: letters of S R W C E M F A in any order and either case, or "-".
bool parse_rights_value(std::string_view text, uint16_t& rights, std::string& error);

// LIST: attribute letters H S R A, together (HS) or with commas (H,S).
bool parse_attributes_value(std::string_view text, uint8_t& attributes, std::string& error);

// 0xHHHHHHHH (one to eight hex digits): an ID's bytes as delivered, first
// byte first.
bool parse_id_value(std::string_view text, uint32_t& id, std::string& error);

// CODE: hexadecimal (0x899C, 0xFFFFFDA7) or signed decimal (-601), taken as
// a 32-bit completion code. 0 means success and is refused.
bool parse_code(std::string_view text, nw_code& code, std::string& error);

// A positive decimal count (--times N).
bool parse_count(std::string_view text, uint32_t& count, std::string& error);

// "on" or "off".
bool parse_on_off(std::string_view text, bool& on, std::string& error);

// A bindery object type: "user" (1), "group" (2) or 0xNNNN.
bool parse_bindery_type(std::string_view text, uint16_t& type, std::string& error);
