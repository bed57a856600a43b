/*
 * Runs one client through reads and then through six changing calls, and checks both the counter
 * and the log file against them. The counter is compared as a difference from a value read
 * beforehand, because it belongs to the process and is not reset by a test. The log is compared as
 * a whole, so the environment variable has to be set before the first changing call.
 */
#include <stdlib.h>

#include <string>

#include "client.h"
#include "test_network.h"

namespace {

using ChangeLog = nwtest::client_fixture;

// Each changing operation is counted and logged when it is called, also when
// it fails; reading operations are not.
TEST_F(ChangeLog, EveryChangingCallIsCountedAndLoggedWhateverItReturns) {
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:PUBLIC", false, {}));
  start_client();
  const std::string log = folder_ / "changes.log";
  ::setenv("NWSIM_CHANGE_LOG", log.c_str(), 1);
  const nw_connection fs1 = connection("FS1");
  const nw_object_id admin = nds_id("FS1", "CN=Admin.OU=IT.O=Acme");
  const uint64_t before = nw_change_requests();

  // Reads: none of them counts.
  nw_directory_handle handle = 0;
  ASSERT_EQ(NWAllocTemporaryDirectoryHandle(fs1, 0, "SYS:PUBLIC", handle, nullptr), 0);
  EXPECT_EQ(NWDeallocateDirectoryHandle(fs1, handle), 0);
  uint32_t sequence = 0;
  uint16_t count = 0;
  std::array<nw_trustee, nw_trustees_per_scan> batch{};
  NWScanForTrustees(fs1, 0, "SYS:PUBLIC", sequence, count, batch);
  nw_connection primary = 0;
  EXPECT_EQ(nw_get_primary_connection(primary), 0);
  EXPECT_EQ(nw_change_requests(), before);

  // Changes, two of them failing.
  EXPECT_EQ(NWAddTrustee(fs1, 0, "SYS:PUBLIC", admin, 0x41), 0);
  EXPECT_NE(NWAddTrustee(fs1, 0, "SYS:NOWHERE", admin, 0x41), 0);
  EXPECT_EQ(nw_remove_trustee(fs1, 0, "SYS:PUBLIC", admin), 0);
  EXPECT_EQ(nw_create_directory(fs1, 0, "SYS:NEW", 0xFF), 0);
  nw_entry_info info;
  EXPECT_NE(NWSetDirEntryInfo(fs1, 0, 0x10, 1, nw_change_owner | nw_change_irm, info), 0);
  EXPECT_EQ(nw_set_primary_connection(fs1), 0);
  ::unsetenv("NWSIM_CHANGE_LOG");

  // Two trustee additions, one removal, one new directory, one entry change and one primary change
  // make six, the same six as the log lines below.
  EXPECT_EQ(nw_change_requests(), before + 6);
  EXPECT_EQ(nwtest::read_bytes(log),
            "NWAddTrustee\nNWAddTrustee\nremove-trustee\ncreate-directory\nNWSetDirEntryInfo\n"
            "set-primary\n");
}

}  // namespace
