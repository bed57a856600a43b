#include <algorithm>
#include <cstdio>
#include <vector>

#include "client.h"
#include "test_network.h"

namespace {

// A directory SYS:D<n> on FS1 whose trustees are users U01 .. U<n> of
// OU=IT.O=Acme, user k with the rights k (so each trustee is recognisable).
class TrusteeScan : public nwtest::client_fixture {
 protected:
  static std::string user(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "CN=U%02d.OU=IT.O=Acme", k);
    return name;
  }

  void make_directory_with_trustees(const std::string& path, int count) {
    ADMIN_OK(admin_make_directory(*network, "FS1", path, false, {}));
    for (int k = 1; k <= count; ++k) {
      if (users_made_ < k) {
        ADMIN_OK(admin_add_nds_object(*network, user(k), ""));
        users_made_ = k;
      }
      ADMIN_OK(admin_grant(*network, "FS1", path, user(k), static_cast<uint16_t>(k)));
    }
  }

  struct scan_result {
    std::vector<int> batch_sizes;
    std::vector<uint16_t> rights;  // in delivery order: identifies the trustees
    nw_code end = 0;
  };

  // Requests batches until one fails; between requests, between(batch
  // number, delivered trustees) may change the list.
  scan_result scan(const std::string& path,
                   const std::function<void(int, const std::vector<nw_trustee>&)>& between = {}) {
    scan_result result;
    uint32_t sequence = 0;
    for (int request = 0; request < 10; ++request) {
      uint16_t count = 0;
      std::array<nw_trustee, nw_trustees_per_scan> batch{};
      const nw_code code = NWScanForTrustees(connection("FS1"), 0, path, sequence, count, batch);
      if (code != 0) {
        EXPECT_EQ(count, 0);
        result.end = code;
        break;
      }
      result.batch_sizes.push_back(count);
      std::vector<nw_trustee> delivered(batch.begin(), batch.begin() + count);
      for (const auto& trustee : delivered) result.rights.push_back(trustee.rights);
      if (between) between(request, delivered);
    }
    return result;
  }

  static std::vector<uint16_t> one_to(int n) {
    std::vector<uint16_t> all;
    for (int k = 1; k <= n; ++k) all.push_back(static_cast<uint16_t>(k));
    return all;
  }

  int users_made_ = 0;
};

TEST_F(TrusteeScan, BatchesOfTwenty) {
  const struct {
    int trustees;
    std::vector<int> batches;
  } cases[] = {
      {0, {}}, {1, {1}}, {20, {20}}, {21, {20, 1}}, {45, {20, 20, 5}},
  };
  for (const auto& c : cases)
    make_directory_with_trustees("SYS:D" + std::to_string(c.trustees), c.trustees);
  start_client();
  for (const auto& c : cases) {
    const scan_result result = scan("SYS:D" + std::to_string(c.trustees));
    EXPECT_EQ(result.batch_sizes, c.batches) << c.trustees;
    EXPECT_EQ(result.rights, one_to(c.trustees)) << c.trustees;
    EXPECT_EQ(result.end, nw_no_more_entries) << c.trustees;
  }
  // A path that does not exist ends the same way.
  EXPECT_EQ(scan("SYS:NOSUCH").end, nw_no_more_entries);
}

TEST_F(TrusteeScan, RemovalsBetweenBatchesSkipAndRepeatNothing) {
  make_directory_with_trustees("SYS:ZAP", 45);
  make_directory_with_trustees("SYS:MIXED", 45);
  start_client();
  const nw_connection fs1 = connection("FS1");

  // Every delivered trustee removed before the next request, as a run that
  // clears what it saves does.
  const scan_result zap = scan("SYS:ZAP", [&](int, const std::vector<nw_trustee>& delivered) {
    for (const auto& trustee : delivered) {
      ASSERT_EQ(nw_remove_trustee(fs1, 0, "SYS:ZAP", trustee.id), 0);
    }
  });
  EXPECT_EQ(zap.batch_sizes, (std::vector<int>{20, 20, 5}));
  EXPECT_EQ(zap.rights, one_to(45));
  EXPECT_EQ(scan("SYS:ZAP").end, nw_no_more_entries);  // nothing left

  // Removals before and after the scan's position: those behind it do not
  // shift it, those ahead of it are simply not delivered.
  std::vector<uint16_t> expected;
  const scan_result mixed = scan("SYS:MIXED", [&](int request, const std::vector<nw_trustee>&) {
    if (request != 0) return;
    for (int k : {3, 20, 21, 30}) {
      ASSERT_EQ(nw_remove_trustee(fs1, 0, "SYS:MIXED", nds_id("FS1", user(k).c_str())), 0);
    }
  });
  for (int k = 1; k <= 45; ++k) {
    if (k != 21 && k != 30) expected.push_back(static_cast<uint16_t>(k));
  }
  EXPECT_EQ(mixed.rights, expected);
  EXPECT_EQ(mixed.batch_sizes, (std::vector<int>{20, 20, 3}));
}

TEST_F(TrusteeScan, ATrusteeAddedAfterTheLastOneWasRemovedIsNotSkipped) {
  // The scan has passed the last trustee when it is removed and another is
  // added: the new one goes to the end of the list, after the scan's
  // position, under an ordinal the entry never had.
  make_directory_with_trustees("SYS:LAST", 20);
  ADMIN_OK(admin_add_nds_object(*network, user(21), ""));
  ADMIN_OK(admin_add_nds_object(*network, user(22), ""));
  start_client();
  const nw_connection fs1 = connection("FS1");
  const scan_result result = scan("SYS:LAST", [&](int request, const std::vector<nw_trustee>&) {
    if (request != 0) return;
    ASSERT_EQ(nw_remove_trustee(fs1, 0, "SYS:LAST", nds_id("FS1", user(20).c_str())), 0);
    ASSERT_EQ(NWAddTrustee(fs1, 0, "SYS:LAST", nds_id("FS1", user(21).c_str()), 21), 0);
  });
  EXPECT_EQ(result.batch_sizes, (std::vector<int>{20, 1}));
  std::vector<uint16_t> expected = one_to(20);
  expected.push_back(21);
  EXPECT_EQ(result.rights, expected);

  // The same through the admin API, for a network that another run goes on
  // changing.
  ADMIN_OK(admin_revoke(*network, "FS1", "SYS:LAST", user(21)));
  ADMIN_OK(admin_grant(*network, "FS1", "SYS:LAST", user(22), 22));
  restart_client();
  expected = one_to(19);
  expected.push_back(22);
  EXPECT_EQ(scan("SYS:LAST").rights, expected);
}

TEST_F(TrusteeScan, AddReplacesInPlaceAndRemoveKeepsOrder) {
  make_directory_with_trustees("SYS:LIST", 3);
  ADMIN_OK(admin_add_nds_object(*network, user(4), ""));
  start_client();
  const nw_connection fs1 = connection("FS1");
  ASSERT_EQ(NWAddTrustee(fs1, 0, "SYS:LIST", nds_id("FS1", user(2).c_str()), 0x01FB), 0);
  ASSERT_EQ(NWAddTrustee(fs1, 0, "SYS:LIST", nds_id("FS1", user(4).c_str()), 4), 0);
  EXPECT_EQ(scan("SYS:LIST").rights, (std::vector<uint16_t>{1, 0x01FB, 3, 4}));
  ASSERT_EQ(nw_remove_trustee(fs1, 0, "SYS:LIST", nds_id("FS1", user(2).c_str())), 0);
  EXPECT_EQ(nw_remove_trustee(fs1, 0, "SYS:LIST", nds_id("FS1", user(2).c_str())),
            nw_trustee_not_found);
  EXPECT_EQ(nw_remove_trustee(fs1, 0, "NOVOL:LIST", nds_id("FS1", user(1).c_str())),
            nw_no_such_volume);
  restart_client();  // the changes were durable
  EXPECT_EQ(scan("SYS:LIST").rights, (std::vector<uint16_t>{1, 3, 4}));
  // The fixed IDs can be trustees; an ID the server does not know cannot.
  ASSERT_EQ(NWAddTrustee(connection("FS1"), 0, "SYS:LIST", {0x01, 0x00, 0x00, 0xFF}, 0x41), 0);
  ASSERT_EQ(NWAddTrustee(connection("FS1"), 0, "SYS:LIST", {0x00, 0x00, 0x00, 0x01}, 0x1FB), 0);
  EXPECT_EQ(NWAddTrustee(connection("FS1"), 0, "SYS:LIST", {0x7F, 0x00, 0x00, 0x09}, 1),
            nw_no_such_object);
  EXPECT_EQ(scan("SYS:LIST").rights, (std::vector<uint16_t>{1, 3, 4, 0x41, 0x1FB}));
}

TEST_F(TrusteeScan, FilesHaveTrusteesToo) {
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:README.TXT", {}));
  ADMIN_OK(admin_add_nds_object(*network, user(1), ""));
  ADMIN_OK(admin_grant(*network, "FS1", "SYS:README.TXT", user(1), 0x41));
  start_client();
  EXPECT_EQ(scan("SYS:README.TXT").rights, (std::vector<uint16_t>{0x41}));
}

}  // namespace
