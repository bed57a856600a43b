// demo: the small, realistic network the README and scripts/demo use, built
// from the script below through the same path as `nwsim script`.
//
// FS1 is the production NDS server: SYS (LONG name space) and DATA with
// owners, inherited rights masks and trustees. FS2 is a new NDS server that
// holds the same directories and files as a plain file copy leaves them (no
// trustees, no owners, default masks): the target of a restore. OLD311 is a
// 3.1x bindery server whose users and groups also exist in OU=IT.O=Acme and
// whose APPS and HOME trees are also on FS1 and FS2: the source of a
// migration. The workstation is attached to all three (FS1 first, so it is
// the primary connection), with the name context OU=IT.O=Acme.
#include <cstdio>

#include "handlers.h"

namespace {

// Everything after the first line (init, which demo writes with or without
// --force).
constexpr std::string_view demo_script = R"(
# ---- the tree ACME ----------------------------------------------------------
object add O=Acme
object add OU=IT.O=Acme
object add OU=Sales.O=Acme
object add CN=Admin.OU=IT.O=Acme
object add CN=JSmith.OU=IT.O=Acme
object add CN=MJones.OU=IT.O=Acme
object add CN=Backup.OU=IT.O=Acme
object add CN=Staff.OU=IT.O=Acme --class Group
object add CN=Helpdesk.OU=IT.O=Acme --class Group
object add CN=Alice.OU=Sales.O=Acme
object add CN=Bob.OU=Sales.O=Acme
object add CN=SalesTeam.OU=Sales.O=Acme --class Group

# ---- servers, volumes, connections -------------------------------------------
server add FS1
server add FS2
server add OLD311 --bindery
volume add FS1 SYS --long
volume add FS1 DATA
volume add FS2 SYS --long
volume add FS2 DATA
volume add OLD311 SYS
attach FS1
attach FS2
attach OLD311

# OLD311's bindery: the same names as users and groups of OU=IT.O=Acme.
object add --server OLD311 JSMITH --type user
object add --server OLD311 MJONES --type user
object add --server OLD311 BACKUP --type user
object add --server OLD311 STAFF --type group
object add --server OLD311 HELPDESK --type group

# ---- FS1: files with owners and masks ------------------------------------------
mkdir FS1 SYS:PUBLIC
mkfile FS1 SYS:PUBLIC\LOGIN.EXE --attr R --size 182349 --owner CN=Admin.OU=IT.O=Acme
mkfile FS1 SYS:PUBLIC\NLIST.EXE --attr R --size 96210 --owner CN=Admin.OU=IT.O=Acme
mkfile FS1 SYS:PUBLIC\CAPTURE.EXE --attr R --size 64518 --owner CN=Admin.OU=IT.O=Acme
mkfile FS1 SYS:PUBLIC\DESKTOP.INI --attr H --size 142
mkfile FS1 "SYS:PUBLIC\Read me first.txt" --attr A --size 2310 --owner CN=Admin.OU=IT.O=Acme
mkdir FS1 SYS:SYSTEM --owner [Supervisor] --irm S
mkfile FS1 SYS:SYSTEM\AUTOEXEC.NCF --size 912 --owner [Supervisor]
mkfile FS1 SYS:SYSTEM\NET$OBJ.SYS --attr S --size 65536 --owner [Supervisor]
mkdir FS1 SYS:APPS --owner CN=Admin.OU=IT.O=Acme --irm RF
mkfile FS1 SYS:APPS\TOOL.EXE --attr R --size 48128 --owner CN=Admin.OU=IT.O=Acme
mkdir FS1 SYS:APPS\WP51 --owner CN=Admin.OU=IT.O=Acme
mkfile FS1 SYS:APPS\WP51\WP.EXE --attr R --size 251904 --owner CN=Admin.OU=IT.O=Acme
mkfile FS1 SYS:APPS\WP51\WP.SET --size 2870 --owner CN=Admin.OU=IT.O=Acme
mkdir FS1 SYS:APPS\LOTUS --owner CN=Admin.OU=IT.O=Acme
mkfile FS1 SYS:APPS\LOTUS\123.EXE --attr R --size 204288 --owner CN=Admin.OU=IT.O=Acme
mkdir FS1 SYS:HOME --owner CN=Admin.OU=IT.O=Acme
mkdir FS1 SYS:HOME\JSMITH --owner CN=JSmith.OU=IT.O=Acme
mkfile FS1 SYS:HOME\JSMITH\LETTER.TXT --attr A --size 4120 --owner CN=JSmith.OU=IT.O=Acme
mkfile FS1 SYS:HOME\JSMITH\TODO.TXT --size 388 --owner CN=JSmith.OU=IT.O=Acme --irm R
mkdir FS1 SYS:HOME\MJONES --owner CN=MJones.OU=IT.O=Acme
mkfile FS1 SYS:HOME\MJONES\BUDGET.WK1 --attr A --size 18944 --owner CN=MJones.OU=IT.O=Acme
mkdir FS1 SYS:HOME\BACKUP --owner CN=Backup.OU=IT.O=Acme
mkdir FS1 "SYS:Company Documents" --owner CN=Admin.OU=IT.O=Acme
mkdir FS1 "SYS:Company Documents\Policies" --owner CN=Admin.OU=IT.O=Acme --irm RF
mkfile FS1 "SYS:Company Documents\Policies\Travel policy 2026.doc" --attr A --size 48640 --owner CN=Admin.OU=IT.O=Acme
mkfile FS1 "SYS:Company Documents\Policies\Holiday calendar.xls" --attr A --size 22528 --owner CN=Admin.OU=IT.O=Acme
mkdir FS1 "SYS:Company Documents\Meeting notes" --owner CN=MJones.OU=IT.O=Acme
mkfile FS1 "SYS:Company Documents\Meeting notes\Board meeting 2026-03-02.txt" --attr A --size 6150 --owner CN=MJones.OU=IT.O=Acme
mkdir FS1 "SYS:Company Documents\Meeting notes\Archive" --owner CN=MJones.OU=IT.O=Acme --irm RFW
mkfile FS1 "SYS:Company Documents\Meeting notes\Archive\Board meeting 2025-12-01.txt" --attr R --size 5874 --owner CN=MJones.OU=IT.O=Acme
mkdir FS1 SYS:Projects --owner CN=Admin.OU=IT.O=Acme
mkdir FS1 "SYS:Projects\Website relaunch" --owner CN=Alice.OU=Sales.O=Acme
mkfile FS1 "SYS:Projects\Website relaunch\Site map.pdf" --attr A --size 310272 --owner CN=Alice.OU=Sales.O=Acme
mkfile FS1 "SYS:Projects\Website relaunch\Budget 2026.xls" --attr A --size 31744 --owner CN=Bob.OU=Sales.O=Acme
mkfile FS1 "SYS:Projects\Migration plan.txt" --attr A --size 9216 --owner CN=JSmith.OU=IT.O=Acme
mkdir FS1 DATA:SALES --owner CN=Alice.OU=Sales.O=Acme
mkdir FS1 DATA:SALES\Q1 --owner CN=Alice.OU=Sales.O=Acme
mkfile FS1 DATA:SALES\Q1\REPORT.DOC --attr A --size 45056 --owner CN=Alice.OU=Sales.O=Acme
mkfile FS1 DATA:SALES\Q1\FIGURES.XLS --attr A --size 27648 --owner CN=Bob.OU=Sales.O=Acme
mkdir FS1 DATA:SALES\Q2 --owner CN=Alice.OU=Sales.O=Acme
mkfile FS1 DATA:SALES\Q2\FORECAST.XLS --attr A --size 19456 --owner CN=Bob.OU=Sales.O=Acme
mkfile FS1 DATA:SALES\CUSTOMER.DBF --attr A --size 524288 --owner CN=Bob.OU=Sales.O=Acme --irm RW
mkdir FS1 DATA:BACKUP --owner CN=Backup.OU=IT.O=Acme --irm -
mkdir FS1 DATA:BACKUP\DAILY --owner CN=Backup.OU=IT.O=Acme
mkfile FS1 DATA:BACKUP\DAILY\MON.ZIP --size 10485760 --owner CN=Backup.OU=IT.O=Acme
mkfile FS1 DATA:BACKUP\DAILY\TUE.ZIP --size 10502144 --owner CN=Backup.OU=IT.O=Acme
mkfile FS1 DATA:BACKUP\BACKUP.LOG --attr A --size 7340 --owner CN=Backup.OU=IT.O=Acme
mkdir FS1 DATA:DB --owner CN=Admin.OU=IT.O=Acme
mkfile FS1 DATA:DB\ORDERS.DBF --attr A --size 1048576 --owner CN=Admin.OU=IT.O=Acme
mkfile FS1 DATA:DB\ORDERS.NDX --attr H,A --size 131072 --owner CN=Admin.OU=IT.O=Acme

# ---- FS1: trustees ---------------------------------------------------------------
grant FS1 SYS:PUBLIC [Public] RF
grant FS1 SYS:PUBLIC CN=Helpdesk.OU=IT.O=Acme RWCEF
grant FS1 SYS:SYSTEM [Supervisor] SRWCEMFA
grant FS1 SYS:SYSTEM CN=Admin.OU=IT.O=Acme RWCEMFA
grant FS1 SYS:APPS CN=Staff.OU=IT.O=Acme RF
grant FS1 SYS:APPS CN=SalesTeam.OU=Sales.O=Acme RF
grant FS1 SYS:APPS\TOOL.EXE CN=Helpdesk.OU=IT.O=Acme RWF
grant FS1 SYS:HOME\JSMITH CN=JSmith.OU=IT.O=Acme RWCEMF
grant FS1 SYS:HOME\MJONES CN=MJones.OU=IT.O=Acme RWCEMF
grant FS1 SYS:HOME\BACKUP CN=Backup.OU=IT.O=Acme RWCEMF
grant FS1 "SYS:Company Documents" CN=Admin.OU=IT.O=Acme SRWCEMFA
grant FS1 "SYS:Company Documents" CN=Staff.OU=IT.O=Acme RF
grant FS1 "SYS:Company Documents" CN=SalesTeam.OU=Sales.O=Acme RF
grant FS1 "SYS:Company Documents\Policies" [Public] R
# a file with several trustees
grant FS1 "SYS:Company Documents\Meeting notes\Board meeting 2026-03-02.txt" CN=MJones.OU=IT.O=Acme RWM
grant FS1 "SYS:Company Documents\Meeting notes\Board meeting 2026-03-02.txt" CN=JSmith.OU=IT.O=Acme RF
grant FS1 "SYS:Company Documents\Meeting notes\Board meeting 2026-03-02.txt" CN=Alice.OU=Sales.O=Acme RF
grant FS1 "SYS:Company Documents\Meeting notes\Board meeting 2026-03-02.txt" CN=Bob.OU=Sales.O=Acme R
grant FS1 "SYS:Company Documents\Meeting notes\Board meeting 2026-03-02.txt" CN=Helpdesk.OU=IT.O=Acme F
# a trustee with no rights: nothing of the group's rights reaches the archive
grant FS1 "SYS:Company Documents\Meeting notes\Archive" CN=SalesTeam.OU=Sales.O=Acme -
grant FS1 SYS:Projects CN=Staff.OU=IT.O=Acme RWCEF
grant FS1 "SYS:Projects\Website relaunch" CN=Alice.OU=Sales.O=Acme RWCEMF
grant FS1 "SYS:Projects\Website relaunch" CN=SalesTeam.OU=Sales.O=Acme RF
grant FS1 DATA:SALES CN=SalesTeam.OU=Sales.O=Acme RWCEMF
grant FS1 DATA:SALES\Q1 CN=Alice.OU=Sales.O=Acme SRWCEMFA
grant FS1 DATA:SALES\CUSTOMER.DBF CN=Bob.OU=Sales.O=Acme RW
grant FS1 DATA:BACKUP [Supervisor] SRWCEMFA
grant FS1 DATA:BACKUP CN=Backup.OU=IT.O=Acme RWCEMFA
grant FS1 DATA:DB CN=Staff.OU=IT.O=Acme RWCEF
grant FS1 DATA:DB\ORDERS.DBF CN=SalesTeam.OU=Sales.O=Acme RW

# ---- FS2: the same directories and files, as a plain copy leaves them -----------
mkdir FS2 SYS:PUBLIC
mkfile FS2 SYS:PUBLIC\LOGIN.EXE --attr R --size 182349
mkfile FS2 SYS:PUBLIC\NLIST.EXE --attr R --size 96210
mkfile FS2 SYS:PUBLIC\CAPTURE.EXE --attr R --size 64518
mkfile FS2 SYS:PUBLIC\DESKTOP.INI --attr H --size 142
mkfile FS2 "SYS:PUBLIC\Read me first.txt" --attr A --size 2310
mkdir FS2 SYS:SYSTEM
mkfile FS2 SYS:SYSTEM\AUTOEXEC.NCF --size 912
mkfile FS2 SYS:SYSTEM\NET$OBJ.SYS --attr S --size 65536
mkdir FS2 SYS:APPS
mkfile FS2 SYS:APPS\TOOL.EXE --attr R --size 48128
mkdir FS2 SYS:APPS\WP51
mkfile FS2 SYS:APPS\WP51\WP.EXE --attr R --size 251904
mkfile FS2 SYS:APPS\WP51\WP.SET --size 2870
mkdir FS2 SYS:APPS\LOTUS
mkfile FS2 SYS:APPS\LOTUS\123.EXE --attr R --size 204288
mkdir FS2 SYS:HOME
mkdir FS2 SYS:HOME\JSMITH
mkfile FS2 SYS:HOME\JSMITH\LETTER.TXT --attr A --size 4120
mkfile FS2 SYS:HOME\JSMITH\TODO.TXT --size 388
mkdir FS2 SYS:HOME\MJONES
mkfile FS2 SYS:HOME\MJONES\BUDGET.WK1 --attr A --size 18944
mkdir FS2 SYS:HOME\BACKUP
mkdir FS2 "SYS:Company Documents"
mkdir FS2 "SYS:Company Documents\Policies"
mkfile FS2 "SYS:Company Documents\Policies\Travel policy 2026.doc" --attr A --size 48640
mkfile FS2 "SYS:Company Documents\Policies\Holiday calendar.xls" --attr A --size 22528
mkdir FS2 "SYS:Company Documents\Meeting notes"
mkfile FS2 "SYS:Company Documents\Meeting notes\Board meeting 2026-03-02.txt" --attr A --size 6150
mkdir FS2 "SYS:Company Documents\Meeting notes\Archive"
mkfile FS2 "SYS:Company Documents\Meeting notes\Archive\Board meeting 2025-12-01.txt" --attr R --size 5874
mkdir FS2 SYS:Projects
mkdir FS2 "SYS:Projects\Website relaunch"
mkfile FS2 "SYS:Projects\Website relaunch\Site map.pdf" --attr A --size 310272
mkfile FS2 "SYS:Projects\Website relaunch\Budget 2026.xls" --attr A --size 31744
mkfile FS2 "SYS:Projects\Migration plan.txt" --attr A --size 9216
mkdir FS2 DATA:SALES
mkdir FS2 DATA:SALES\Q1
mkfile FS2 DATA:SALES\Q1\REPORT.DOC --attr A --size 45056
mkfile FS2 DATA:SALES\Q1\FIGURES.XLS --attr A --size 27648
mkdir FS2 DATA:SALES\Q2
mkfile FS2 DATA:SALES\Q2\FORECAST.XLS --attr A --size 19456
mkfile FS2 DATA:SALES\CUSTOMER.DBF --attr A --size 524288
mkdir FS2 DATA:BACKUP
mkdir FS2 DATA:BACKUP\DAILY
mkfile FS2 DATA:BACKUP\DAILY\MON.ZIP --size 10485760
mkfile FS2 DATA:BACKUP\DAILY\TUE.ZIP --size 10502144
mkfile FS2 DATA:BACKUP\BACKUP.LOG --attr A --size 7340
mkdir FS2 DATA:DB
mkfile FS2 DATA:DB\ORDERS.DBF --attr A --size 1048576
mkfile FS2 DATA:DB\ORDERS.NDX --attr H,A --size 131072

# ---- OLD311: APPS and HOME with bindery owners, masks and trustees -------------
mkdir OLD311 SYS:APPS --owner SUPERVISOR --irm RF
mkfile OLD311 SYS:APPS\TOOL.EXE --attr R --size 48128 --owner SUPERVISOR
mkdir OLD311 SYS:APPS\WP51 --owner SUPERVISOR
mkfile OLD311 SYS:APPS\WP51\WP.EXE --attr R --size 251904 --owner SUPERVISOR
mkfile OLD311 SYS:APPS\WP51\WP.SET --size 2870 --owner JSMITH
mkdir OLD311 SYS:APPS\LOTUS --owner SUPERVISOR
mkfile OLD311 SYS:APPS\LOTUS\123.EXE --attr R --size 204288 --owner SUPERVISOR
mkdir OLD311 SYS:HOME --owner SUPERVISOR
mkdir OLD311 SYS:HOME\JSMITH --owner JSMITH
mkfile OLD311 SYS:HOME\JSMITH\LETTER.TXT --attr A --size 4120 --owner JSMITH
mkfile OLD311 SYS:HOME\JSMITH\TODO.TXT --size 388 --owner JSMITH --irm R
mkdir OLD311 SYS:HOME\MJONES --owner MJONES
mkfile OLD311 SYS:HOME\MJONES\BUDGET.WK1 --attr A --size 18944 --owner MJONES
mkdir OLD311 SYS:HOME\BACKUP --owner BACKUP
grant OLD311 SYS:APPS STAFF RF
grant OLD311 SYS:APPS\TOOL.EXE STAFF RWF
grant OLD311 SYS:APPS\TOOL.EXE HELPDESK RWF
grant OLD311 SYS:APPS\WP51\WP.SET JSMITH RW
grant OLD311 SYS:HOME\JSMITH JSMITH RWCEMF
grant OLD311 SYS:HOME\MJONES MJONES RWCEMF
grant OLD311 SYS:HOME\BACKUP BACKUP RWCEMF
grant OLD311 SYS:HOME STAFF -
)";

}  // namespace

command_result run_demo(command_call& call) {
  // The flag takes no value, so a word after it is not swallowed: in demo --force now, "now"
  // counts as a positional word and is refused.
  static constexpr option_spec options[] = {{"--force", false}};
  parsed_arguments parsed;
  command_result result;
  // Both limits are 0, so any positional word is an error: demo now gives exit code 2 and the text
  // demo: unexpected argument "now" (usage: nwsim demo [--force]). This stands before the script
  // is run, so a mistyped command leaves an existing network file as it was.
  if (!parse_call(call, options, 0, 0, parsed, result)) return result;
  std::string script = "init --tree ACME --context OU=IT.O=Acme";
  // The leading space parts the option from the context before it. It must be added before
  // demo_script is appended, or it would land after the last grant instead of on the init line.
  if (parsed.has("--force")) script += " --force";
  // The raw string opens with a line end, and that is what closes the init line; without it the
  // first comment of the script would run on as part of init. The order inside the script matters
  // when it is edited: objects, servers and volumes come before the commands that name them, and
  // each directory before what it holds, since no mkdir there uses -p. Names with spaces or longer
  // than 8.3 are used only on SYS of FS1 and FS2, the volumes added with --long.
  script += demo_script;

  // Starts at 0, a number no script line has, so a failure that sets no line is treated below like
  // one of init and keeps its error as it is.
  size_t failed_line = 0;
  // The script gets the command's own output stream, so whatever its commands print comes before
  // the closing line. failed_line is read only after a failure.
  result = run_script_text(call.network, script, call.out, failed_line);
  if (result.exit_code != exit_success) {
    // Line 1 is init, whose error names the file (an existing one without
    // --force); any other line would be a fault of the script above.
    if (failed_line > 1) {
      result.error =
          "the demo script failed at line " + std::to_string(failed_line) + ": " + result.error;
    }
    // The result goes back with its exit code unchanged, and report puts "nwsim: " before the
    // error and writes it to standard error. Nothing about a finished network has been printed by
    // then.
    return result;
  }
  // The path is empty when no --network was given, and only then on the command line, because
  // read_network_option refuses an empty file name. The default name is looked up here so that the
  // closing line can name a file in both cases.
  const std::string file = call.network.path.empty() ? default_network_path() : call.network.path;
  // The tree and server names here are written out by hand, not taken from the script: a change to
  // its init or server add lines must be repeated in this text. The file name is the system's
  // bytes, so the line is not passed through the code page 437 conversion that export uses for
  // names of the network.
  const std::string line = "demo network made in " + file +
                           ": tree ACME, NDS servers FS1 and FS2, bindery server OLD311\n";
  // Writes by length, without a format string, so a percent sign in the file name is printed as it
  // stands. The count written is not looked at here: run_command_line flushes the stream after the
  // handler returns, and turns a failed write into "cannot write the output" with exit code 1. By
  // then the network has been made, and it stays.
  std::fwrite(line.data(), 1, line.size(), call.out);
  // A fresh result, with exit code 0 and neither error nor warning, so the closing line on the
  // output is all that demo itself reports.
  return succeeded();
}
