/*
 * Pins down how rights masks, object IDs and stored names are converted. Most tests walk a table
 * of inputs and expected results, and since the checks are EXPECT ones, a wrong row is reported
 * and the rows after it still run. Formatting and parsing are first checked apart, then tied
 * together by a round trip over a sample of masks.
 */
#include "rights.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct format_case {
  rights_mask mask;
  std::string field;   // the eight characters
  std::string spaced;  // as the batch file writes them
};

TEST(RightsFormat, LettersInTableOrderBlanksElsewhere) {
  // 0x0004 and 0xFE04 hold only bits without a letter, so their fields stay blank. The single-bit
  // rows tie each letter to its own bit; the full mask alone could not, as two swapped bits would
  // still print "SRWCEMFA".
  const std::vector<format_case> cases = {
      {0x0000, "        ", "               "}, {0x0004, "        ", "               "},
      {0xFE04, "        ", "               "}, {0x01FB, "SRWCEMFA", "S R W C E M F A"},
      {0xFFFF, "SRWCEMFA", "S R W C E M F A"}, {0x0041, " R    F ", "  R         F  "},
      {0x0100, "S       ", "S              "}, {0x0001, " R      ", "  R            "},
      {0x0002, "  W     ", "    W          "}, {0x0008, "   C    ", "      C        "},
      {0x0010, "    E   ", "        E      "}, {0x0080, "     M  ", "          M    "},
      {0x0040, "      F ", "            F  "}, {0x0020, "       A", "              A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_rights(c.mask), c.field) << std::hex << c.mask;
    EXPECT_EQ(format_rights_spaced(c.mask), c.spaced) << std::hex << c.mask;
  }
}

struct parse_case {
  // A std::string rather than a C string, because one case holds a NUL byte: its explicit length
  // of 10 keeps the A behind the NUL, which adds 0x0020 to the 0x0100 of S.
  std::string text;
  rights_mask expected;
};

TEST(RightsParse, ReadsLettersAtPositionsOneToEight) {
  // Where a letter stands within positions 1 to 8 is free, so the reversed "[AFMECWRS]" still
  // gives every right. In "S R" the S falls on position 0 and is lost, leaving 0x0001; "[SRWCEMF"
  // ends before the A, so 0x01FB loses 0x0020 and becomes 0x01DB.
  const std::vector<parse_case> cases = {
      {"[        ]", 0},
      {"[SRWCEMFA]", 0x01FB},
      {"[srwcemfa]", 0x01FB},
      {"[AFMECWRS]", 0x01FB},
      {"[sRwCeMfA]", 0x01FB},
      {"[????????]", 0},
      {"[........]", 0},
      {"[--------]", 0},
      {"[ R    F ]", 0x0041},
      {"[F      R]", 0x0041},
      {"[RRRRRRRR]", 0x0001},
      // Positions 0 and 9 are never examined.
      {"S        ]", 0},
      {"[        S", 0},
      {"S R", 0x0001},
      {"ASRWCEMFAS", 0x01FB},
      // A text shorter than the field reads only what it has.
      {"", 0},
      {"[", 0},
      {"[S", 0x0100},
      {"[SR", 0x0101},
      {"[SRWCEMF", 0x01DB},
      // Letters without a right, and D (which only the restorer tolerates).
      {"[XYZDBG0]", 0},
      {std::string("[S\0A     ]", 10), 0x0120},
      {"[\xD3\xF2    ]", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_rights(c.text), c.expected) << "\"" << c.text << "\"";
}

TEST(RightsParse, ReadsBackWhatFormatWrites) {
  // The counter is wider than rights_mask, which would wrap before passing 0xFFFF and never end
  // the loop. A step of 7 is odd, so the masks still run through every combination of the low nine
  // bits, where the lettered rights lie.
  for (unsigned mask = 0; mask <= 0xFFFF; mask += 7) {
    rights_mask m = static_cast<rights_mask>(mask);
    // Without the added brackets the S would stand at position 0 and be skipped. Unlettered bits
    // are lost in writing, hence the masking: 0x0007 comes back as 0x0003.
    EXPECT_EQ(parse_rights("[" + format_rights(m) + "]"), m & all_rights) << std::hex << mask;
  }
}

TEST(RightsObjectId, LittleEndianReadingOfTheDeliveredBytes) {
  EXPECT_EQ(no_object_id.little_endian(), 0u);
  EXPECT_EQ(supervisor_object_id.little_endian(), 0x01000000u);
  EXPECT_EQ(public_object_id.little_endian(), 0xFF000001u);
  EXPECT_EQ(object_id::from_little_endian(0x01000000u), supervisor_object_id);
  EXPECT_EQ(object_id::from_little_endian(0xFF000001u), public_object_id);
  // Four different bytes make any wrong order show; the lowest, 0x78, must come first.
  object_id id = object_id::from_little_endian(0x12345678u);
  EXPECT_EQ(id.bytes, (std::array<uint8_t, 4>{0x78, 0x56, 0x34, 0x12}));
  EXPECT_TRUE(no_object_id.is_none());
  EXPECT_FALSE(supervisor_object_id.is_none());
  // Byte-swapped IDs are different objects.
  EXPECT_NE(object_id::from_little_endian(0x00000001u), supervisor_object_id);
}

TEST(RightsKindLetter, BinderyTypesAndNdsMode) {
  // 0x0001 and 0x0002 are the user and group types with their bytes swapped, and must get no
  // letter.
  const std::vector<std::tuple<object_type, bool, char>> cases = {
      {object_type_user, true, 'U'},
      {object_type_group, true, 'G'},
      {0x0400, true, '?'},
      {0x0001, true, '?'},
      {0x0002, true, '?'},
      {object_type_user, false, '?'},
      {object_type_group, false, '?'},
      {0x0000, false, '?'},
  };
  for (const auto& [type, bindery, letter] : cases)
    EXPECT_EQ(kind_letter(type, bindery), letter) << std::hex << type << " bindery " << bindery;
}

// Neither the supervisor nor the [Public] ID, so a special name under it has to stay unchanged.
const object_id other_id = object_id::from_little_endian(0x2A000000u);

struct nds_case {
  object_id id;
  std::string canon;
  bool trustee_entry;
  std::string stored;
};

TEST(RightsStoredName, NdsMode) {
  // Each rule is tried with the right ID under a wrong name and the right name under a wrong ID.
  // The trustee flag matters for [Public] alone: the supervisor name is replaced with the flag off
  // as well.
  const std::vector<nds_case> cases = {
      {supervisor_object_id, "O=[Supervisor]", true, "[Supervisor][BIN]"},
      {supervisor_object_id, "o=[SUPERVISOR]", false, "[Supervisor][BIN]"},
      {supervisor_object_id, "CN=Admin.O=Org", true, "CN=Admin.O=Org"},
      {supervisor_object_id, "[Supervisor]", true, "[Supervisor]"},
      {other_id, "O=[Supervisor]", true, "O=[Supervisor]"},
      {public_object_id, "[Public]", true, "[Public][NDS]"},
      {public_object_id, "[public]", true, "[Public][NDS]"},
      {public_object_id, "[Public]", false, "[Public]"},
      {other_id, "[public]", true, "[public]"},
      {public_object_id, "[Public].O=Org", true, "[Public].O=Org"},
      {other_id, "CN=Admin.O=Org", true, "CN=Admin.O=Org"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(nds_stored_name(c.id, c.canon, c.trustee_entry), c.stored) << c.canon;
}

TEST(RightsStoredName, BinderyMode) {
  // Bindery mode has no rule for [Public], so that name comes back as it is even under its own ID.
  const std::vector<std::tuple<object_id, std::string, std::string>> cases = {
      {supervisor_object_id, "SUPERVISOR", "[Supervisor][BIN]"},
      {supervisor_object_id, "Supervisor", "[Supervisor][BIN]"},
      {supervisor_object_id, "ADMIN", "ADMIN"},
      {other_id, "SUPERVISOR", "SUPERVISOR"},
      {public_object_id, "[Public]", "[Public]"},
      {other_id, "GUEST", "GUEST"},
  };
  for (const auto& [id, name, stored] : cases) EXPECT_EQ(bindery_stored_name(id, name), stored);
}

}  // namespace
