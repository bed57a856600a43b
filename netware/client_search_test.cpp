/*
 * Builds one directory of entries with different attributes through the admin calls, then checks
 * what the client's searches return from it. The fixture fills the directory before each test, and
 * a test adds its own entries before it calls start_client. Results are gathered by running
 * find_first and find_next, or NWScanDirEntryInfo, until a code other than 0. They are compared as
 * ordered lists, so creation order matters as much as the names.
 */
#include <vector>

#include "client.h"
#include "test_network.h"

namespace {

// SYS:MIX on FS1 (the primary) holds, in this order: a plain file, a
// read-only file, an archive file, a hidden file, a system file, a
// directory, a hidden directory, a system directory, a dot directory, a dot
// file and a hidden system file.
class Search : public nwtest::client_fixture {
 protected:
  void SetUp() override {
    client_fixture::SetUp();
    ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:MIX", false, {}));
    make("PLAIN.TXT", false, "");
    make("READONLY.TXT", false, "R");
    make("ARCHIVE.DOC", false, "A");
    make("HIDDEN.TXT", false, "H");
    make("SYSTEM.SYS", false, "S");
    make("SUBDIR", true, "");
    make("HIDDIR", true, "H");
    make("SYSDIR", true, "S");
    // The searches return this name as GIT and the next as PROFILE: the expected lists hold DOS
    // names, which lack the leading dot.
    make(".git", true, "");
    make(".profile", false, "");
    make("HIDSYS.BIN", false, "HS");
  }

  // Must return void, because the ASSERT macros return from the function they stand in. A failure
  // here therefore ends only this call, and SetUp goes on with the next entry.
  void make(const std::string& name, bool directory, const std::string& letters) {
    entry_options options;
    if (!letters.empty()) {
      ASSERT_TRUE(parse_attribute_letters(letters, options.attributes));
    }
    const std::string path = "SYS:MIX\\" + name;
    if (directory) {
      ADMIN_OK(admin_make_directory(*network, "FS1", path, false, options));
    } else {
      ADMIN_OK(admin_make_file(*network, "FS1", path, options));
    }
  }

  // Any nonzero code ends the loop, so a refused path and a search without matches both give an
  // empty list.
  static std::vector<std::string> names(const std::string& pattern, uint16_t attributes) {
    std::vector<std::string> found;
    find_record record;
    for (int code = find_first(pattern, attributes, record); code == 0; code = find_next(record)) {
      found.push_back(record.name);
    }
    return found;
  }
};

TEST_F(Search, AttributeMasksSelectEntries) {
  start_client();
  using list = std::vector<std::string>;
  // The mask adds to the ordinary files and never replaces them. An entry needs every one of its
  // hidden, system and directory bits in the mask: HIDSYS.BIN is absent at 0x02 and at 0x04 and
  // appears at 0x06, and HIDDIR is absent at 0x10.
  const struct {
    uint16_t attributes;
    list expected;
  } cases[] = {
      {0x00, {"PLAIN.TXT", "READONLY.TXT", "ARCHIVE.DOC", "PROFILE"}},
      {0x02, {"PLAIN.TXT", "READONLY.TXT", "ARCHIVE.DOC", "HIDDEN.TXT", "PROFILE"}},
      {0x04, {"PLAIN.TXT", "READONLY.TXT", "ARCHIVE.DOC", "SYSTEM.SYS", "PROFILE"}},
      {0x06,
       {"PLAIN.TXT", "READONLY.TXT", "ARCHIVE.DOC", "HIDDEN.TXT", "SYSTEM.SYS", "PROFILE",
        "HIDSYS.BIN"}},
      {0x10, {"PLAIN.TXT", "READONLY.TXT", "ARCHIVE.DOC", "SUBDIR", "GIT", "PROFILE"}},
      {0x16,
       {"PLAIN.TXT", "READONLY.TXT", "ARCHIVE.DOC", "HIDDEN.TXT", "SYSTEM.SYS", "SUBDIR", "HIDDIR",
        "SYSDIR", "GIT", "PROFILE", "HIDSYS.BIN"}},
  };
  // The mask is printed in decimal on failure: 0x16 shows as 22.
  for (const auto& c : cases) {
    EXPECT_EQ(names("SYS:MIX\\*.*", c.attributes), c.expected) << c.attributes;
  }
  EXPECT_EQ(names("SYS:\\MIX\\*.TXT", 0x02), (list{"PLAIN.TXT", "READONLY.TXT", "HIDDEN.TXT"}));
  EXPECT_EQ(names("sys:mix\\plain.txt", 0), (list{"PLAIN.TXT"}));
  EXPECT_EQ(names("SYS:MIX\\*.NONE", 0), list{});
  EXPECT_EQ(names("SYS:NOSUCH\\*.*", 0x16), list{});
  EXPECT_EQ(names("SYS:MIX\\..\\*.*", 0x16), list{});
}

TEST_F(Search, RecordsCarryTheEntry) {
  entry_options options;
  options.size = 4711;
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:MIX\\SUBDIR\\DATA.BIN", options));
  start_client();
  find_record record;
  ASSERT_EQ(find_first("SYS:MIX\\SUBDIR\\*.*", 0, record), 0);
  EXPECT_EQ(record.name, "DATA.BIN");
  EXPECT_EQ(record.size, 4711u);
  EXPECT_EQ(record.attributes, 0);
  EXPECT_NE(record.date, 0);
  EXPECT_NE(find_next(record), 0);
  // With 0x10 the hidden and system files are passed over, so SUBDIR comes fourth, after three
  // files.
  ASSERT_EQ(find_first("SYS:MIX\\*.*", 0x10, record), 0);
  ASSERT_EQ(find_next(record), 0);
  ASSERT_EQ(find_next(record), 0);
  ASSERT_EQ(find_next(record), 0);
  EXPECT_EQ(record.name, "SUBDIR");
  EXPECT_EQ(record.attributes, 0x10);
}

// An inner search runs to its end between two steps of the outer one, which must then go on with
// GIT. A position shared between records would lose that place. GIT is empty and adds no inner
// names.
TEST_F(Search, NestedSearchesKeepTheirOwnPlace) {
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:MIX\\SUBDIR\\INNER1.TXT", {}));
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:MIX\\SUBDIR\\INNER2.TXT", {}));
  start_client();
  std::vector<std::string> order;
  find_record outer;
  for (int code = find_first("SYS:MIX\\*.*", 0x10, outer); code == 0; code = find_next(outer)) {
    order.push_back(outer.name);
    if ((outer.attributes & 0x10) == 0) continue;
    find_record inner;
    for (int in = find_first("SYS:MIX\\" + outer.name + "\\*.*", 0x10, inner); in == 0;
         in = find_next(inner)) {
      order.push_back("  " + inner.name);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"PLAIN.TXT", "READONLY.TXT", "ARCHIVE.DOC", "SUBDIR",
                                             "  INNER1.TXT", "  INNER2.TXT", "GIT", "PROFILE"}));
}

TEST_F(Search, SearchesGoToThePrimaryServer) {
  ADMIN_OK(admin_make_file(*network, "FS2", "SYS:ON2.TXT", {}));
  start_client();
  find_record record;
  EXPECT_NE(find_first("SYS:*.*", 0, record), 0);  // FS1's SYS root has no files
  ASSERT_EQ(nw_set_primary_connection(connection("FS2")), 0);
  ASSERT_EQ(find_first("SYS:*.*", 0, record), 0);
  EXPECT_EQ(record.name, "ON2.TXT");
  // Cleared by an admin call, not by the client, yet the very next search must see it.
  ADMIN_OK(admin_set_primary(*network, ""));
  EXPECT_EQ(find_first("SYS:*.*", 0, record), nw_no_primary_connection);
}

TEST_F(Search, EntryScanFindsBySequenceAndPattern) {
  start_client();
  nw_directory_handle handle = 0;
  ASSERT_EQ(NWAllocTemporaryDirectoryHandle(connection("FS1"), 0, "SYS:MIX", handle, nullptr), 0);
  std::vector<std::string> found;
  // This value starts a scan from the beginning; each entry found moves it on.
  uint32_t sequence = 0xFFFFFFFF;
  nw_entry_info info;
  while (NWScanDirEntryInfo(connection("FS1"), handle, 0x10, sequence, "*.*", info) == 0) {
    found.push_back(info.name);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"PLAIN.TXT", "READONLY.TXT", "ARCHIVE.DOC", "SUBDIR",
                                             "GIT", "PROFILE"}));
  sequence = 0xFFFFFFFF;
  EXPECT_EQ(NWScanDirEntryInfo(connection("FS1"), handle, 0, sequence, "SUBDIR", info),
            nw_no_files_found);  // a directory needs 0x10
  // The sequence is not reset here: the scan that found nothing must not have moved past SUBDIR.
  EXPECT_EQ(NWScanDirEntryInfo(connection("FS1"), handle, 0x10, sequence, "SUBDIR", info), 0);
  // HIDDEN.TXT was created before SUBDIR, so the scan has to start over to reach it.
  sequence = 0xFFFFFFFF;
  EXPECT_EQ(NWScanDirEntryInfo(connection("FS1"), handle, 0, sequence, "HIDDEN.TXT", info),
            nw_no_files_found);
  EXPECT_EQ(NWScanDirEntryInfo(connection("FS1"), handle, 0x02, sequence, "HIDDEN.TXT", info), 0);
}

}  // namespace
