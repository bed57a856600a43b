/*
 * Checks the exact text of the batch lines and the quoting beneath them. The first test writes
 * both pieces to one dos_text_file, path first, so its expected text also holds the CR LF that
 * class produces. The second calls batch_argument directly and needs no file.
 */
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
  // In the last case rights of 0 leave eight blanks joined by seven more, 15 in all; with the one
  // after the path and the one before "/name" that makes 17.
  const line_case cases[] = {
      // Read and File scan: blank, blank, R, nine blanks, F, blank, blank.
      {"SYS:PUBLIC", 0x0041, "CN=Admin.OU=IT.O=Acme",
       "lrights SYS:PUBLIC   R         F   /name=.CN=Admin.OU=IT.O=Acme\r\n"},
      {"SYS:\\Long dir\\A file.txt", all_rights, "[Supervisor][BIN]",
       "lrights \"SYS:\\Long dir\\A file.txt\" S R W C E M F A /name=.[Supervisor][BIN]\r\n"},
      // A name that would run commands stays an argument of lrights.
      {"SYS:APPS\\x & shutdown -s -t 0 & rem.txt", 0x0001, "CN=Admin.OU=IT.O=Acme",
       "lrights \"SYS:APPS\\x & shutdown -s -t 0 & rem.txt\"   R             "
       "/name=.CN=Admin.OU=IT.O=Acme\r\n"},
      {"SYS:PUBLIC", 0x0001, "CN=O\"Neil & Co.O=Acme",
       "lrights SYS:PUBLIC   R             /name=.\"CN=O\"\"Neil & Co.O=Acme\"\r\n"},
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

TEST(BatchLine, EveryCharacterTheShellTreatsSpeciallyIsQuoted) {
  // A quote or percent sign also grows inside the quotes: SYS:%PATH% has 10 characters and comes
  // out with 14, two for the outer quotes and two for the doubled percent signs.
  const std::pair<const char*, const char*> cases[] = {
      {"SYS:PLAIN\\A-B_C.TXT", "SYS:PLAIN\\A-B_C.TXT"},
      {"SYS:a b", "\"SYS:a b\""},
      {"SYS:a\tb", "\"SYS:a\tb\""},
      {"SYS:a&b", "\"SYS:a&b\""},
      {"SYS:a|b", "\"SYS:a|b\""},
      {"SYS:a<b", "\"SYS:a<b\""},
      {"SYS:a>b", "\"SYS:a>b\""},
      {"SYS:a^b", "\"SYS:a^b\""},
      {"SYS:(a)", "\"SYS:(a)\""},
      {"SYS:%PATH%", "\"SYS:%%PATH%%\""},
      {"SYS:a!b", "\"SYS:a!b\""},
      {"CN=\"q\".O=A", "\"CN=\"\"q\"\".O=A\""},
      {"", ""},
  };
  for (const auto& [text, argument] : cases) EXPECT_EQ(batch_argument(text), argument) << text;
}

}  // namespace
