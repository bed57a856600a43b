// QVLOAD on damaged data files: lines made of the files' own pieces shuffled,
// cut short, over-long or full of arbitrary bytes (NUL, CR alone, 0x1A,
// 0x80-0xFF). Whatever the bytes, the run goes through both passes to its
// summary, and a damaged TRUSTEE.DAT record does not keep a sound one that
// follows it, after blank lines, from being made.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/restorer.h"

namespace {

using namespace restorer_e2e;
using testsupport::visible;

const std::string base_network =
    acme_admin_tree +
    "object add CN=Jane.OU=IT.O=Acme\n"
    "server add FS1\n"
    "server add FS2\n"
    "attach FS1\n"
    "attach FS2\n"
    "volume add FS2 SYS --long\n"
    "mkdir FS2 SYS:PUBLIC\n"
    "mkfile FS2 SYS:PUBLIC\\README.TXT\n"
    "mkdir FS2 SYS:APPS\n";

// Damaged text from the pieces real files are made of.
std::string damaged_text(std::mt19937& random) {
  const std::vector<std::string> pieces = {
      "***[Data]",
      "[D]SYS:PUBLIC",
      "[F]SYS:PUBLIC\\README.TXT",
      "[D]SYS:",
      "[F]SYS:PUBLIC\\",
      "[?]CN=Admin.OU=IT.O=Acme",
      "[G]STAFF",
      "[U]ADMIN",
      "[?][Public][NDS]",
      "[?][Supervisor][BIN]",
      "***[SRWCEMFA]",
      "***[????????]",
      "***[ R  D F ]",
      "***[",
      "[K]Create_Directory",
      "[L]EnableLongNameSupport",
      "[O]Ownership",
      "[I]IRM",
      "[S]Bindery_Mode",
      "# comment",
      "; comment",
      "",
      "  ",
      "[D]SYS:" + std::string(400, 'X'),
      "[?]CN=" + std::string(300, 'N'),
  };
  const std::vector<std::string> line_ends = {"\r\n", "\n", "\r", ""};
  std::string text;
  const int lines = std::uniform_int_distribution<int>(0, 60)(random);
  for (int i = 0; i < lines; ++i) {
    if (std::uniform_int_distribution<int>(0, 4)(random) == 0) {
      const int length = std::uniform_int_distribution<int>(0, 40)(random);
      for (int b = 0; b < length; ++b)
        text += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
    } else {
      text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    }
    text += line_ends[std::uniform_int_distribution<std::size_t>(0, line_ends.size() - 1)(random)];
  }
  return text;
}

TEST(RestorerDamagedFiles, AnyBytesRunThroughToTheSummary) {
  network net(base_network);
  std::mt19937 random(20260305);
  const std::string sound_record =
      "\r\n\r\n\r\n***[Data]\r\n[D]SYS:APPS\r\n[?]CN=Jane.OU=IT.O=Acme\r\n***[ R    F ]\r\n";
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    workspace work;
    const std::string trustees = damaged_text(random);
    work.write_bytes("TRUSTEE.DAT", trustees + sound_record);
    work.write_bytes("OWNER.IRM", damaged_text(random));

    // A key for every wait: a "[S]Bindery_Mode" warning at the end of the
    // keys would end the run as ESC does.
    const run_result result =
        qvload(net, work, {"-s", "FS2", "-o", "-i", "-r"}, std::string(200, '\r'));

    ASSERT_EQ(result.exit_code, 0) << visible(trustees) << "\n" << visible(result.out);
    EXPECT_NE(result.out.find("\nReport file [QVLOAD.RPT] generated.\n"), std::string::npos);
    const std::string report = work.read("QVLOAD.RPT");
    EXPECT_EQ(report.substr(report.size() - testsupport::crlf(report_end).size()),
              testsupport::crlf(report_end));
    EXPECT_NE(report.find(testsupport::crlf(" CN=Jane.OU=IT.O=Acme is assigned [ R    F ]\n"
                                            "     --> [D][SYS:APPS]\n")),
              std::string::npos)
        << visible(trustees);
  }
}

}  // namespace
