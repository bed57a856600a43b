#include "export.h"

#include <gtest/gtest.h>

#include "test_network.h"

namespace {

using nwtest::make_network;
using nwtest::temp_dir;

TEST(ExportFields, RightsKeepBitsThatHaveNoLetter) {
  const struct {
    uint16_t rights;
    std::string field;
  } cases[] = {
      {0x0000, "--------"},        {0x01FB, "SRWCEMFA"},        {0x0041, "-R----F-"},
      {0x0100, "S-------"},        {0x0004, "--------+0x0004"}, {0x0045, "-R----F-+0x0004"},
      {0xFFFF, "SRWCEMFA+0xFE04"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(export_rights_field(c.rights), c.field) << c.rights;
    EXPECT_EQ(export_rights_letters(c.rights), c.field.substr(0, 8)) << c.rights;
  }
  EXPECT_EQ(export_attributes_field(0x27), "HSRA");
  // The directory bit is the kind, not an attribute.
  EXPECT_EQ(export_attributes_field(0x12), "H---");
}

// Two masks that differ only in a bit without a letter are two facts, not
// one, so a restore that loses such a bit shows in a comparison.
TEST(ExportDifferences, MasksDifferingOnlyInAnUnnamedBitDiffer) {
  temp_dir folder;
  network_handle network = make_network(folder / "network.db");
  ASSERT_TRUE(network);
  for (const char* server : {"FS1", "FS2"}) {
    ADMIN_OK(admin_add_server(*network, server, false));
    ADMIN_OK(admin_add_volume(*network, server, "SYS", true));
    ADMIN_OK(admin_make_directory(*network, server, "SYS:APPS", false, {}));
  }
  ADMIN_OK(admin_set_irm(*network, "FS1", "SYS:APPS", 0x0045));
  ADMIN_OK(admin_set_irm(*network, "FS2", "SYS:APPS", 0x0041));
  std::vector<export_key> first;
  std::vector<export_key> second;
  ADMIN_OK(admin_export(*network, "FS1", "SYS:APPS", first));
  ADMIN_OK(admin_export(*network, "FS2", "SYS:APPS", second));
  EXPECT_EQ(export_differences(first, second),
            (std::vector<std::string>{"- \"\" D ---- -R----F-+0x0004 (none)",
                                      "+ \"\" D ---- -R----F- (none)"}));
  EXPECT_TRUE(export_differences(first, first).empty());
}

}  // namespace
