/*
 * Feeds literal names to the NDS name functions and compares the returned codes and text with
 * expected values. Canonicalising runs from a table that pairs each name with the context it is
 * read under, and typing of contexts has a shorter table, because the same bare name can get
 * another type there. The comparing and splitting tests start from names written out in typed
 * form, so they don't depend on canonicalising being right. The tests share no state and can run
 * in any order.
 */
#include "nds_names.h"

#include <gtest/gtest.h>

namespace {

struct canonical_case {
  const char* context;
  std::string name;
  nw_code code;
  // Null in the rows that expect an error, so it may be read only when code is 0.
  const char* canonical;
};

TEST(NdsNames, CanonicalizeTable) {
  // 250 characters pass the limit on the given name, but "CN=" (3), the dot (1) and "OU=IT.O=Acme"
  // (12) bring the result to 266, over 256.
  const std::string long_value(250, 'a');
  // Types depend on the position in the full name, after the context is applied. Under
  // "OU=IT.O=Acme", "Boss." drops OU=IT and is still leftmost of two, so CN; "Boss.." drops both
  // and stands alone, so O; a third dot has nothing left to drop.
  const canonical_case cases[] = {
      {"[Root]", "CN=Admin.OU=IT.O=Acme", 0, "CN=Admin.OU=IT.O=Acme"},
      {"[Root]", "Admin.IT.Acme", 0, "CN=Admin.OU=IT.O=Acme"},
      {"[Root]", "A.B.C.D", 0, "CN=A.OU=B.OU=C.O=D"},
      {"[Root]", "Admin.OU=IT.Acme", 0, "CN=Admin.OU=IT.O=Acme"},
      {"[Root]", "cn=admin.ou=it.o=acme", 0, "CN=admin.OU=it.O=acme"},
      {"[Root]", "Acme", 0, "O=Acme"},
      {"[Root]", "C=US", 0, "C=US"},
      {"[Root]", "CN=Ann.L=Paris.S=IDF.C=FR", 0, "CN=Ann.L=Paris.S=IDF.C=FR"},
      {"[Root]", "[Supervisor]", 0, "O=[Supervisor]"},
      {"[Root]", "[Root]", 0, "[Root]"},
      {"[Root]", "[root]", 0, "[Root]"},
      {"[Root]", "[PUBLIC]", 0, "[Public]"},
      {"OU=IT.O=Acme", "[Public]", 0, "[Public]"},
      {"OU=IT.O=Acme", ".[Public]", 0, "[Public]"},
      {"[Root]", ".Admin.IT.Acme", 0, "CN=Admin.OU=IT.O=Acme"},
      {"[Root]", "CN=Smith\\.J.O=Acme", 0, "CN=Smith\\.J.O=Acme"},
      // Relative names take the context's components; a leading dot does not.
      {"OU=IT.O=Acme", "Admin", 0, "CN=Admin.OU=IT.O=Acme"},
      {"OU=IT.O=Acme", "CN=Admin", 0, "CN=Admin.OU=IT.O=Acme"},
      {"OU=IT.O=Acme", "Ann.Sales", 0, "CN=Ann.OU=Sales.OU=IT.O=Acme"},
      {"OU=IT.O=Acme", ".Ann.Sales.Acme", 0, "CN=Ann.OU=Sales.O=Acme"},
      {"OU=IT.O=Acme", "Boss.", 0, "CN=Boss.O=Acme"},
      {"OU=IT.O=Acme", "Boss..", 0, "O=Boss"},
      // Malformed names.
      {"OU=IT.O=Acme", "Boss...", nds_invalid_name, nullptr},
      {"[Root]", "Admin.", nds_invalid_name, nullptr},
      {"[Root]", ".Admin.Acme.", nds_invalid_name, nullptr},
      {"[Root]", "", nds_invalid_name, nullptr},
      {"[Root]", ".", nds_invalid_name, nullptr},
      {"[Root]", "..Admin", nds_invalid_name, nullptr},
      {"[Root]", "Admin..Acme", nds_invalid_name, nullptr},
      {"[Root]", "XX=Admin.O=Acme", nds_invalid_name, nullptr},
      {"[Root]", "CN=.O=Acme", nds_invalid_name, nullptr},
      {"[Root]", "=Admin.O=Acme", nds_invalid_name, nullptr},
      {"[Root]", "CN=Admin\\", nds_invalid_name, nullptr},
      {"[Root]", "CN=Ad\tmin.O=Acme", nds_invalid_name, nullptr},
      {"[Root]", std::string(257, 'a'), nds_invalid_name, nullptr},
      // Within the limit given, over it once the context is appended.
      {"OU=IT.O=Acme", long_value, nds_invalid_name, nullptr},
  };
  for (const auto& c : cases) {
    // Set afresh for each row to a text no row expects, so a failing call that clears or partly
    // fills its output is noticed.
    std::string canonical = "unchanged";
    EXPECT_EQ(nds_canonicalize(c.name, c.context, canonical), c.code)
        << c.name << " in " << c.context;
    if (c.code == 0) {
      EXPECT_EQ(canonical, c.canonical) << c.name << " in " << c.context;
    } else {
      EXPECT_EQ(canonical, "unchanged") << c.name;
    }
  }
}

TEST(NdsNames, LongestNameIsAccepted) {
  // The limit is inclusive and counts the added type: a check that refused exactly 256 would fail
  // here.
  const std::string value(254, 'b');  // "O=" + 254 = 256 characters
  std::string canonical;
  EXPECT_EQ(nds_canonicalize(value, "[Root]", canonical), 0);
  EXPECT_EQ(canonical.size(), 256u);
}

TEST(NdsNames, ContextsAreTypedAsContainers) {
  // The first pair tells the two functions apart: as an object name under "[Root]", "IT.Acme"
  // would become "CN=IT.O=Acme".
  const std::pair<const char*, const char*> cases[] = {
      {"IT.Acme", "OU=IT.O=Acme"}, {".Dev.IT.Acme", "OU=Dev.OU=IT.O=Acme"},
      {"Acme", "O=Acme"},          {"OU=IT.O=Acme", "OU=IT.O=Acme"},
      {"[root]", "[Root]"},
  };
  for (const auto& [context, typed] : cases) {
    std::string canonical;
    EXPECT_EQ(nds_canonicalize_context(context, canonical), 0) << context;
    EXPECT_EQ(canonical, typed) << context;
  }
  std::string canonical;
  EXPECT_EQ(nds_canonicalize_context("[Public]", canonical), nds_invalid_name);
  EXPECT_EQ(nds_canonicalize_context("IT.XX=Acme", canonical), nds_invalid_name);
}

TEST(NdsNames, ComparisonIgnoresCase) {
  EXPECT_TRUE(nds_names_equal("CN=Admin.OU=IT.O=Acme", "cn=ADMIN.ou=it.o=acme"));
  EXPECT_TRUE(nds_names_equal("[Public]", "[public]"));
  EXPECT_FALSE(nds_names_equal("CN=Admin.O=Acme", "CN=Admin2.O=Acme"));
  // The second name is a prefix of the first, so comparing only up to the shorter length would
  // wrongly find them equal.
  EXPECT_FALSE(nds_names_equal("CN=Admin.O=Acme", "CN=Admin.O=Acm"));
}

TEST(NdsNames, PartsOfACanonicalName) {
  EXPECT_EQ(nds_leftmost_type("CN=Admin.OU=IT.O=Acme"), "CN");
  EXPECT_EQ(nds_leftmost_value("CN=Admin.OU=IT.O=Acme"), "Admin");
  EXPECT_EQ(nds_container("CN=Admin.OU=IT.O=Acme"), "OU=IT.O=Acme");
  EXPECT_EQ(nds_container("O=Acme"), "");
  std::vector<nds_component> components;
  // A special name succeeds with no components; an empty list alone is therefore no sign of
  // failure.
  EXPECT_TRUE(nds_split("[Root]", components));
  EXPECT_TRUE(components.empty());
  EXPECT_FALSE(nds_split("Admin.O=Acme", components));  // not typed throughout
}

}  // namespace
