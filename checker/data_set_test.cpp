// One comparison run in-process, as a fuzz target or test runs it: the
// passes return to their caller with their findings counted, also when the
// check must end, and the same process can check again.
#include <gtest/gtest.h>

#include <memory>

#include "keyboard.h"
#include "run_control.h"
#include "run_state.h"
#include "session.h"
#include "test_network.h"

namespace {

// Two records of one entry: a failed network at the first ends the check
// before the second is read.
constexpr const char* two_records =
    "***[Data]\n[D]SYS:\\PUBLIC\n[U]CN=Admin.OU=IT.O=Acme\n***[ R    F ]\n"
    "***[Data]\n[D]SYS:\\PUBLIC\n[G]CN=Staff.OU=IT.O=Acme\n***[ R    F ]\n";

class CompareDataSet : public nwtest::client_fixture {
 protected:
  void SetUp() override {
    client_fixture::SetUp();
    ADMIN_OK(admin_make_directory(*network, "FS2", "SYS:PUBLIC", false, {}));
    nwtest::write_bytes(folder_ / "TRUSTEE.DAT", two_records);
    keyboard_use_script("");
    ASSERT_EQ(session_init_client(nw_access::read).how, session_end::go_on);
  }

  void TearDown() override {
    current_check = nullptr;
    keyboard_use_stdin();
    client_fixture::TearDown();
  }

  // A check of FS2 over TRUSTEE.DAT, its session set up and its file open.
  std::unique_ptr<check_run> new_check() {
    auto run = std::make_unique<check_run>();
    current_check = run.get();
    run->options.server_name = "FS2";
    run->options.trustee_file_name = folder_ / "TRUSTEE.DAT";
    EXPECT_EQ(session_set_up(run->session, session_flavour::checker, "FS2", false, false).how,
              session_end::go_on);
    EXPECT_TRUE(open_data_files(*run));
    return run;
  }
};

TEST_F(CompareDataSet, ComparesEveryRecordAndReturnsWithTheFindings) {
  const auto run = new_check();
  EXPECT_TRUE(compare_data_set(*run));
  EXPECT_FALSE(run->end.requested);
  EXPECT_EQ(run->tally.count_of(finding_word::missing), 2);
  EXPECT_EQ(run->tally.exit_code(run->compared, false), 1);
  session_release(run->session);
}

TEST_F(CompareDataSet, AFailedNetworkEndsTheCheckWithCodeTwoAfterItsRecord) {
  fault_spec fault;
  fault.server = "FS2";
  fault.operation = "NWScanForTrustees";
  fault.code = nw_store_failure;
  ADMIN_OK(admin_add_fault(*network, fault));
  const auto failed = new_check();
  EXPECT_FALSE(compare_data_set(*failed));
  EXPECT_TRUE(failed->end.requested);
  EXPECT_EQ(failed->end.exit_code, 2);
  EXPECT_EQ(failed->tally.count_of(finding_word::differs), 1);
  EXPECT_EQ(failed->tally.count_of(finding_word::missing), 0);
  session_release(failed->session);

  ADMIN_OK(admin_clear_faults(*network, {}));
  nw_shutdown_client();
  ASSERT_EQ(session_init_client(nw_access::read).how, session_end::go_on);
  const auto again = new_check();
  EXPECT_TRUE(compare_data_set(*again));
  EXPECT_EQ(again->tally.count_of(finding_word::missing), 2);
  session_release(again->session);
}

TEST_F(CompareDataSet, ADataFileThatCannotBeOpenedEndsTheCheckWithCodeTwo) {
  auto run = std::make_unique<check_run>();
  current_check = run.get();
  run->options.trustee_file_name = folder_ / "MISSING.DAT";
  EXPECT_FALSE(open_data_files(*run));
  EXPECT_TRUE(run->end.requested);
  EXPECT_EQ(run->end.exit_code, 2);
}

}  // namespace
