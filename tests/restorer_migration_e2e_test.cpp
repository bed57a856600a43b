// QVLOAD with bindery names: migration into the tree (-b, names read in the
// workstation's context) and back onto a 3.1x server (-b -3, names looked up
// in the server's bindery by name and type), from fixture files.
#include <gtest/gtest.h>

#include <string>

#include "support/restorer.h"

namespace {

using namespace restorer_e2e;
using testsupport::crlf;
using testsupport::visible;

// All four servers get the same volume, directories and file, so a later comparison of two of them
// can differ only in trustees, owners and masks. The volume has to come before its directories,
// and HOME\JSMITH before the file in it.
std::string files_on(const std::string& server) {
  return "volume add " + server + " SYS\n" + "mkdir " + server + " SYS:HOME\\JSMITH -p\n" +
         "mkfile " + server + " SYS:HOME\\JSMITH\\LETTER.TXT\n" + "mkdir " + server + " SYS:APPS\n";
}

// FS2 and OLD2 are the restore targets and are attached; EXPECT and OLDEXPECT stay unattached and
// hold the state a test wants, added there as grant, owner and irm lines. JSMITH and STAFF exist
// both under OU=IT.O=Acme and as bindery objects, so the same saved names can be restored onto
// either kind of server.
const std::string base_network =
    "init --tree ACME --context OU=IT.O=Acme\n"
    "object add O=Acme\n"
    "object add OU=IT.O=Acme\n"
    "object add CN=JSMITH.OU=IT.O=Acme\n"
    "object add CN=STAFF.OU=IT.O=Acme --class Group\n"
    "server add FS2\n"
    "server add EXPECT\n"
    "server add OLD2 --bindery\n"
    "server add OLDEXPECT --bindery\n"
    "object add --server OLD2 JSMITH --type user\n"
    "object add --server OLD2 STAFF --type group\n"
    "object add --server OLDEXPECT JSMITH --type user\n"
    "object add --server OLDEXPECT STAFF --type group\n"
    "attach FS2\n"
    "attach OLD2\n" +
    files_on("FS2") + files_on("EXPECT") + files_on("OLD2") + files_on("OLDEXPECT");

// What the collector writes with -b.
const std::string bindery_trustees =
    "# QVSAVE Version 3.12\n"
    "# Source server <OLD311>\n"
    "[S]Bindery_Mode\n"
    "[V]SYS:\n"
    "***[Data]\n[D]SYS:HOME\\JSMITH\n[U]JSMITH\n***[SRWCEMFA]\n\n"
    "***[Data]\n[D]SYS:APPS\n[G]STAFF\n***[ R    F ]\n\n"
    "***[Data]\n[F]SYS:HOME\\JSMITH\\LETTER.TXT\n[G]STAFF\n***[ R      ]\n\n"
    "***[Data]\n[D]SYS:APPS\n[U][Supervisor][BIN]\n***[SRWCEMFA]\n\n"
    "***[Data]\n[D]SYS:APPS\n[?]CN=Admin.O=Acme\n***[SRWCEMFA]\n\n";

// The second record gives its owner as a full tree name, which both tests expect to be refused
// although that object exists in the tree. Its mask is still applied: the owner and the mask of
// one record succeed or fail separately.
const std::string bindery_owners =
    "# QVSAVE Version 3.12\n"
    "[S]Bindery_Mode\n"
    "[O]Ownership\n"
    "[I]IRM\n"
    "***[Data]\n[D]SYS:HOME\\JSMITH\n[U]JSMITH\n***[ R    F ]\n\n"
    "***[Data]\n[F]SYS:HOME\\JSMITH\\LETTER.TXT\n[?]CN=JSMITH.OU=IT.O=Acme\n***[SRWCEMFA]\n\n";

// The item brings its own kind letter and brackets, as in "[D][SYS:APPS]".
std::string assigned(const std::string& name, const std::string& rights, const std::string& item) {
  return " " + name + " is assigned " + rights + "\n     --> " + item + "\n";
}

const std::string refused_nds_trustee =
    " *** Rights to [SYS:APPS] not assigned to <CN=Admin.O=Acme>.\n";

TEST(RestorerMigration, BinderyNamesAreReadInTheWorkstationsContext) {
  // EXPECT is granted full tree names where the data files hold bare ones, so the servers agree
  // only if JSMITH was completed to CN=JSMITH.OU=IT.O=Acme. The [Supervisor] and CN=Admin.O=Acme
  // records have no line here because neither may leave a trustee on FS2.
  network net(base_network +
              "grant EXPECT SYS:HOME\\JSMITH CN=JSMITH.OU=IT.O=Acme SRWCEMFA\n"
              "grant EXPECT SYS:APPS CN=STAFF.OU=IT.O=Acme RF\n"
              "grant EXPECT SYS:HOME\\JSMITH\\LETTER.TXT CN=STAFF.OU=IT.O=Acme R\n"
              "owner EXPECT SYS:HOME\\JSMITH CN=JSMITH.OU=IT.O=Acme\n"
              "irm EXPECT SYS:HOME\\JSMITH RF\n"
              "irm EXPECT SYS:HOME\\JSMITH\\LETTER.TXT SRWCEMFA\n");
  workspace work;
  work.write("TRUSTEE.DAT", bindery_trustees);
  work.write("OWNER.IRM", bindery_owners);

  const run_result result = qvload(net, work, {"-s", "FS2", "-b", "-o", "-i", "-r"});

  const std::string pass =
      trustee_pass_title + assigned("JSMITH", "[SRWCEMFA]", "[D][SYS:HOME\\JSMITH]") +
      assigned("STAFF", "[ R    F ]", "[D][SYS:APPS]") +
      assigned("STAFF", "[ R      ]", "[F][SYS:HOME\\JSMITH\\LETTER.TXT]") + " " +
      refused_nds_trustee + owner_irm_pass_title(true, true) +
      " JSMITH is assigned ownership to:\n     --> [D][SYS:HOME\\JSMITH]\n"
      " IRM of [ R    F ] assigned.\n\n"
      "  *** Ownership of [CN=JSMITH.OU=IT.O=Acme] not assigned to:\n"
      "     --> [F][SYS:HOME\\JSMITH\\LETTER.TXT]\n IRM of [SRWCEMFA] assigned.\n\n";
  // Four directory records are found and three count as made: JSMITH, STAFF and [Supervisor],
  // which counts although the pass shows no line for it. The refused CN=Admin.O=Acme is the
  // fourth. The one file record is found and made.
  const std::string summary = summary_title + trustee_summary(4, 3, 1, 1) +
                              owner_irm_summary({1, 1, 1}, {1, 1, 0}, true, true);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(visible(work.read("QVLOAD.RPT")),
            visible(crlf(report_header("FS2", "OU=IT.O=Acme", false) + data_set_line + pass +
                         summary + report_end)));
  // The report is the program's own account; this checks what really reached the server.
  EXPECT_EQ(net.differences("FS2", "EXPECT"), "");
}

TEST(RestorerMigration, BackOntoA3xServerNamesAreLookedUpByNameAndType) {
  // LETTER.TXT gets a mask but no grant, since its trustee record below asks for a user named
  // STAFF.
  network net(base_network +
              "grant OLDEXPECT SYS:HOME\\JSMITH JSMITH SRWCEMFA\n"
              "grant OLDEXPECT SYS:APPS STAFF RF\n"
              "owner OLDEXPECT SYS:HOME\\JSMITH JSMITH\n"
              "irm OLDEXPECT SYS:HOME\\JSMITH RF\n"
              "irm OLDEXPECT SYS:HOME\\JSMITH\\LETTER.TXT SRWCEMFA\n");
  workspace work;
  // STAFF is a group: as a user it is not found. [Public] has no object on
  // a bindery server: the server refuses it.
  work.write("TRUSTEE.DAT",
             bindery_trustees.substr(0, bindery_trustees.find("***[Data]\n[F]")) +
                 "***[Data]\n[F]SYS:HOME\\JSMITH\\LETTER.TXT\n[U]STAFF\n***[ R      ]\n\n"
                 "***[Data]\n[D]SYS:APPS\n[?][Public][NDS]\n***[ R    F ]\n\n");
  work.write("OWNER.IRM", bindery_owners);

  const run_result result = qvload(net, work, {"-s", "OLD2", "-b", "-3", "-o", "-i", "-r"});

  const std::string pass =
      trustee_pass_title + assigned("JSMITH", "[SRWCEMFA]", "[D][SYS:HOME\\JSMITH]") +
      assigned("STAFF", "[ R    F ]", "[D][SYS:APPS]") +
      "NWDSMapNameToID returned 0x89fc (35324)\nwhen tring to map <STAFF>\n"
      "NWAddTrustee failed: 0x89fc (35324)\n     --> [D][SYS:APPS]\n" +
      owner_irm_pass_title(true, true) +
      " JSMITH is assigned ownership to:\n     --> [D][SYS:HOME\\JSMITH]\n"
      " IRM of [ R    F ] assigned.\n\n"
      "  *** Ownership of [CN=JSMITH.OU=IT.O=Acme] not assigned to:\n"
      "     --> [F][SYS:HOME\\JSMITH\\LETTER.TXT]\n IRM of [SRWCEMFA] assigned.\n\n";
  // Three directory records are found and two made, [Public] being refused; the one file record is
  // found and not made. Both failed names are listed again with their code, whether the lookup or
  // the assignment failed.
  const std::string summary = summary_title + trustee_summary(3, 2, 1, 0) +
                              owner_irm_summary({1, 1, 1}, {1, 1, 0}, true, true) +
                              names_lacking({{"STAFF", 1, "0x89fc"}, {"[Public][NDS]", 1, "0x89fc"}});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find("NWDSMapNameToID returned 0x89fc (35324)\n"
                            "when tring to map <STAFF>\n"),
            std::string::npos)
      << visible(result.out);
  EXPECT_EQ(visible(work.read("QVLOAD.RPT")),
            visible(crlf(report_header("OLD2", "OU=IT.O=Acme", true) + data_set_line + pass +
                         summary + report_end)));
  EXPECT_EQ(net.differences("OLD2", "OLDEXPECT"), "");
}

}  // namespace
