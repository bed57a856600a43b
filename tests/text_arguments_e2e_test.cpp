// Text arguments arrive as UTF-8 from the command line and are names of the
// workstation's code page 437, as typed keys are: a path and a name with
// letters outside ASCII find what they name, and a text that has no code
// page 437 form is refused with one line naming the option, exit 1, before
// anything else happens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/restorer.h"

namespace {

using restorer_e2e::network;
using restorer_e2e::run_in;
using restorer_e2e::workspace;
using testsupport::crlf;
using testsupport::run_result;
using testsupport::visible;

// Names and paths given to nwsim as UTF-8; the network holds them in code
// page 437 (ü is 0x81, Ü 0x9A).
const std::string network_script =
    "init --tree ACME --context OU=IT.O=Acme\n"
    "object add O=Org\n"
    "object add CN=M\xC3\xBCller.O=Org\n"
    "object add CN=Admin.O=Org\n"
    "server add FS1\n"
    "server add FS\xC3\x9C\n"
    "attach FS1\n"
    "attach FS\xC3\x9C\n"
    "volume add FS1 SYS\n"
    "mkdir FS1 SYS:B\xC3\xBCRO\n"
    "mkdir FS1 SYS:B\xC3\xBCRO\\SUB\n"
    "grant FS1 SYS:B\xC3\xBCRO CN=M\xC3\xBCller.O=Org RF\n"
    "grant FS1 SYS:B\xC3\xBCRO\\SUB CN=Admin.O=Org R\n"
    "volume add FS\xC3\x9C SYS\n";

TEST(TextArguments, AUtf8PathIsSavedAsTheDirectoryItNames) {
  network net(network_script);
  workspace work;
  const run_result result = run_in("QVSAVE", net, work, {"-s", "FS1", "-p", "B\xC3\xBCRO"});
  ASSERT_EQ(result.exit_code, 0) << visible(result.out);
  const std::string saved = work.read("TRUSTEE.DAT");
  EXPECT_NE(saved.find(crlf("# Starting path is [FS1/SYS:B\x81RO]\n")), std::string::npos)
      << visible(saved);
  EXPECT_NE(saved.find(crlf("***[Data]\n[D]SYS:B\x81RO\n[?]CN=M\x81ller.O=Org\n***[ R    F ]\n")),
            std::string::npos)
      << visible(saved);
  EXPECT_NE(saved.find(crlf("***[Data]\n[D]SYS:B\x81RO\\SUB\n[?]CN=Admin.O=Org\n***[ R      ]\n")),
            std::string::npos)
      << visible(saved);
}

TEST(TextArguments, AUtf8ObjectNameFindsItsAssignments) {
  network net(network_script);
  workspace work;
  const run_result result = run_in(
      "QVSAVE", net, work, {"-s", "FS1", "-p", "B\xC3\xBCRO", "-n", "CN=M\xC3\xBCller.O=Org"});
  ASSERT_EQ(result.exit_code, 0) << visible(result.out);
  EXPECT_NE(
      result.out.find("Reporting directory/file trustee information for [CN=M\x81ller.O=Org]."),
      std::string::npos)
      << visible(result.out);
  EXPECT_NE(result.out.find("     -- Total of 1 assignment found.\n"), std::string::npos)
      << visible(result.out);
}

TEST(TextArguments, AUtf8ServerNameFindsItsConnection) {
  network net(network_script);
  workspace work;
  const run_result result = run_in("QVLOAD", net, work, {"-s", "FS\xC3\x9C", "-t"});
  EXPECT_EQ(result.exit_code, 0) << visible(result.out);
  EXPECT_NE(result.out.find("\n\nProcessing complete.\n"), std::string::npos)
      << visible(result.out);
}

TEST(TextArguments, ATextWithoutACodePageFormIsRefusedWithOneLine) {
  network net(network_script);
  struct refusal_case {
    const char* program;
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::string euro = "\xE2\x82\xAC";
  const refusal_case cases[] = {
      {"QVSAVE",
       {"-s", "FS" + euro},
       "Character U+20AC of -s parameter is not in code page 437.\n"},
      {"QVSAVE",
       {"-s", "FS1", "-V", "D" + euro},
       "Character U+20AC of -v parameter is not in code page 437.\n"},
      {"QVSAVE", {"-s", "FS1", "-p", "B\xFCRO"}, "Byte 0xFC of -p parameter is not UTF-8 text.\n"},
      {"QVSAVE",
       {"-s", "FS1", "-n",
        "CN=\xC2\x9B"
        "31m"},
       "Character U+009B of -n parameter is not in code page 437.\n"},
      {"QVLOAD",
       {"-S", "FS" + euro, "-o"},
       "Character U+20AC of -s parameter is not in code page 437.\n"},
      {"QVLOAD", {"-s", "FS\xC3"}, "Byte 0xC3 of -s parameter is not UTF-8 text.\n"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments.back());
    workspace work;
    const run_result result = run_in(c.program, net, work, c.arguments);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(visible(result.out), visible(c.line));
    EXPECT_FALSE(work.exists("TRUSTEE.DAT"));
  }
}

}  // namespace
