#include "batch_file.h"

#include <gtest/gtest.h>

#include <string>

#include "writer_test_support.h"

namespace {

using writer_test::written;

TEST(BatchLine, TwoPiecesMakeOneLrightsLine) {
  struct line_case {
    const char* path;
    rights_mask rights;
    const char* name;
    const char* expected;
  };
  const line_case cases[] = {
      // Read and File scan: blank, blank, R, nine blanks, F, blank, blank.
      {"SYS:PUBLIC", 0x0041, "CN=Admin.OU=IT.O=Acme",
       "lrights SYS:PUBLIC   R         F   /name=.CN=Admin.OU=IT.O=Acme\r\n"},
      {"SYS:\\Long dir\\A file.txt", all_rights, "[Supervisor][BIN]",
       "lrights SYS:\\Long dir\\A file.txt S R W C E M F A /name=.[Supervisor][BIN]\r\n"},
      {"SYS:", 0, "[Public][NDS]", "lrights SYS:                 /name=.[Public][NDS]\r\n"},
  };
  for (const line_case& c : cases) {
    EXPECT_EQ(written([&](dos_text_file& file) {
                write_batch_path_piece(file, c.path);
                write_batch_rights_piece(file, c.rights, c.name);
              }),
              c.expected);
  }
}

}  // namespace
