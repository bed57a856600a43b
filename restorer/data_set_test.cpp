// One data set restored in-process, as a fuzz target or test runs it: the
// passes return to their caller with their counts, also when the run must
// end, and the same process can restore again.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "keyboard.h"
#include "run_control.h"
#include "run_state.h"
#include "session.h"
#include "test_network.h"

namespace {

constexpr const char* admin_record =
    "***[Data]\n[D]SYS:\\PUBLIC\n[U]CN=Admin.OU=IT.O=Acme\n***[ R    F ]\n";

class RestoreDataSet : public nwtest::client_fixture {
 protected:
  void SetUp() override {
    client_fixture::SetUp();
    ADMIN_OK(admin_make_directory(*network, "FS2", "SYS:PUBLIC", false, {}));
    ASSERT_EQ(session_init_client().how, session_end::go_on);
  }

  void TearDown() override {
    current_run = nullptr;
    keyboard_use_stdin();
    client_fixture::TearDown();
  }

  // A run on FS2 over TRUSTEE.DAT holding text, its session set up.
  std::unique_ptr<restore_run> new_run(const std::string& text) {
    nwtest::write_bytes(folder_ / "TRUSTEE.DAT", text);
    auto run = std::make_unique<restore_run>();
    current_run = run.get();
    run->options.server_name = "FS2";
    run->options.trustee_file_name = folder_ / "TRUSTEE.DAT";
    EXPECT_EQ(session_set_up(run->session, session_flavour::restorer, "FS2", false, false).how,
              session_end::go_on);
    return run;
  }

  // The number of trustees of SYS:PUBLIC on FS2.
  int trustees_of_public() {
    std::array<nw_trustee, nw_trustees_per_scan> batch{};
    uint32_t sequence = 0;
    uint16_t count = 0;
    if (NWScanForTrustees(connection("FS2"), 0, "SYS:PUBLIC", sequence, count, batch) != 0)
      return 0;
    return count;
  }
};

TEST_F(RestoreDataSet, AppliesTheRecordsAndReturnsWithTheCounts) {
  keyboard_use_script("");
  const auto run = new_run(admin_record);
  EXPECT_TRUE(restore_data_set(*run));
  EXPECT_FALSE(run->end.requested);
  EXPECT_FALSE(run->options.pass_in_progress);
  EXPECT_EQ(run->counters.dir_trustees_found, 1);
  EXPECT_EQ(run->counters.dir_trustees_made, 1);
  EXPECT_EQ(trustees_of_public(), 1);
  session_release(run->session);
}

TEST_F(RestoreDataSet, AFileThatCannotBeOpenedEndsTheRunWithCodeOneAndTheProcessGoesOn) {
  keyboard_use_script("");
  const auto missing = new_run(admin_record);
  missing->options.trustee_file_name = folder_ / "MISSING.DAT";
  EXPECT_FALSE(restore_data_set(*missing));
  EXPECT_TRUE(missing->end.requested);
  EXPECT_EQ(missing->end.exit_code, 1);
  // Still in progress, so that end_run shows the abort notice.
  EXPECT_TRUE(missing->options.pass_in_progress);
  session_release(missing->session);

  const auto again = new_run(admin_record);
  EXPECT_TRUE(restore_data_set(*again));
  EXPECT_EQ(again->counters.dir_trustees_made, 1);
  session_release(again->session);
}

// Without a keyboard the bindery keyword's decision is ESC: the reading
// stops before the next line, so the record after it is never applied.
TEST_F(RestoreDataSet, EscAtTheBinderyKeywordStopsTheReadingBeforeTheNextRecord) {
  const std::string text = std::string("[S]Bindery_Mode\n") + admin_record;
  struct {
    const char* keys;
    bool whole;
    int made;
  } cases[] = {{"", false, 0}, {"xx", true, 1}};
  for (const auto& c : cases) {
    keyboard_use_script(c.keys);
    const auto run = new_run(text);
    EXPECT_EQ(restore_data_set(*run), c.whole) << c.keys;
    EXPECT_EQ(run->end.requested, !c.whole) << c.keys;
    EXPECT_EQ(run->counters.dir_trustees_found, c.made) << c.keys;
    EXPECT_EQ(trustees_of_public(), c.made) << c.keys;
    session_release(run->session);
  }
}

}  // namespace
