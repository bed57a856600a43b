// What the restorer's end-to-end tests share: the network fixture and
// working folders (support/network.h), QVLOAD runs with the fixed clock and
// their keys read from a file, and the texts the restorer always prints.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/network.h"
#include "support/process.h"

namespace restorer_e2e {

namespace fs = std::filesystem;
using testsupport::run_request;
using testsupport::run_result;

// The clock every test run sees, and the header texts it gives.
inline const char* const fixed_clock = "2026-03-05T14:07:09";
inline const std::string fixed_date = "05 Mar 2026";
inline const std::string fixed_time = "14:07:09";

// The base networks several tests build on. The tree O=Acme with OU=IT
// and its user Admin, the workstation's context in OU=IT.
inline const std::string acme_admin_tree =
    "init --tree ACME --context OU=IT.O=Acme\n"
    "object add O=Acme\n"
    "object add OU=IT.O=Acme\n"
    "object add CN=Admin.OU=IT.O=Acme\n";

// That tree with FS1 and FS2 attached (FS1 first, so the primary
// connection) and FS2's volume SYS holding an empty PUBLIC.
inline const std::string public_on_fs2 = acme_admin_tree +
                                         "server add FS1\n"
                                         "server add FS2\n"
                                         "attach FS1\n"
                                         "attach FS2\n"
                                         "volume add FS2 SYS\n"
                                         "mkdir FS2 SYS:PUBLIC\n";

// The tree with two users and a group, the servers FS1, FS2 (the target) and
// EXPECT, on which a case builds what the restore must leave on FS2. FS1 is
// attached first, so it is the workstation's primary connection until the
// run switches it to FS2.
inline const std::string expect_tree =
    "init --tree ACME --context OU=IT.O=Acme\n"
    "object add O=Acme\n"
    "object add OU=IT.O=Acme\n"
    "object add CN=Admin.OU=IT.O=Acme\n"
    "object add CN=Jane.OU=IT.O=Acme\n"
    "object add CN=Staff.OU=IT.O=Acme --class Group\n"
    "server add FS1\n"
    "server add FS2\n"
    "server add EXPECT\n"
    "attach FS1\n"
    "attach FS2\n";

using testsupport::network;
using testsupport::workspace;

// Runs a program of the build in the workspace on the network, with the
// fixed clock and with standard input read from a file holding keys (end of
// input answers every further key read with Enter); environment adds to the
// program's environment.
inline run_result run_in(const std::string& program, const network& net, const workspace& work,
                         const std::vector<std::string>& arguments, const std::string& keys = "",
                         const std::map<std::string, std::string>& environment = {}) {
  testsupport::keyed_run run;
  run.program = program;
  run.arguments = arguments;
  run.directory = work.path();
  run.keys = keys;
  run.environment = environment;
  run.environment.emplace("QUORVEL_CLOCK", fixed_clock);
  return net.run_keyed(run);
}

inline run_result qvload(const network& net, const workspace& work,
                         const std::vector<std::string>& arguments, const std::string& keys = "",
                         const std::map<std::string, std::string>& environment = {}) {
  return run_in("QVLOAD", net, work, arguments, keys, environment);
}

// The banner every run shows first.
inline const std::string banner =
    "\nQVLOAD Version 3.10\n"
    "(Restore Filesystem Trustee Information in NDS mode)\n";

// The usage text.
inline const std::string usage =
    "Usage:  QVLOAD -h? -s server [-b] [-i] [-o] ...\n"
    "      -b = migrate info from 3.1x (bindery mode)\n"
    "      -3 = put info *back* to a 3.1x server\n"
    "          use with -b if target server is 3.1x\n"
    "      -r = generate a report file\n"
    "      -a = append to report file, if exists\n"
    "      -s = server name (REQUIRED)\n"
    "      -t = do NOT process trustee data\n"
    "      -i = Process IRM info\n"
    "      -o = Process file onwership info\n"
    "      -m = map file: old names and paths to new ones\n"
    " -h or -? = this message (please see doc for more details)\n"
    " Data file used is: TRUSTEE.DAT\n\n"
    "Example:\n"
    "          QVLOAD -s Server1 -o \n\n"
    "Restores the trustee info FROM file TRUSTEE.DAT and\n"
    " file ownership info from OWNER.IRM to Server1.\n";

inline const std::string trustee_pass_title =
    " The following trustee assignments are being made to\n";

// The title of the owner and IRM pass for what the run asked for.
inline std::string owner_irm_pass_title(bool owner, bool irm) {
  std::string title = "\n\n\t* * * * * * * * * * * * * * * * * * * * * * * * *\n\n The following ";
  if (owner) title += "Owner";
  if (owner && irm) title += " and ";
  if (irm) title += "IRM";
  return title + " assignments are being made:\n\n\n";
}

inline const std::string processing_complete =
    "\n\nProcessing complete.\n<Press a key to continue> ";

inline const std::string abort_notice = "\nProcess aborted by user. Data may be incomplete.\n";
inline const std::string report_abort_notice =
    "\n\n ** Process aborted by user. Data may be incomplete **\n\n";

// The error count that ends a made line: "s" only above 1.
inline std::string errors(long count, const std::string& end) {
  return "         *** " + std::to_string(count) + " error" + (count > 1 ? "s" : "") + end;
}

// The line that ends a block of the summary when records were refused
// before their kind (D or F) was read; nothing when there were none.
inline std::string records_of_no_kind(long count) {
  if (count == 0) return "";
  return "      *** " + std::to_string(count) + " damaged record" + (count > 1 ? "s" : "") +
         " of unknown kind refused.\n";
}

// The trustee block of the summary.
inline std::string trustee_summary(long dirs_found, long dirs_made, long files_found,
                                   long files_made, long no_kind = 0) {
  return " Using data from [TRUSTEE.DAT]:\n"
         "      Out of " +
         std::to_string(dirs_found) +
         " trustee assignments for directories found:\n"
         "          -- " +
         std::to_string(dirs_made) + " trustee assignments made." +
         errors(dirs_found - dirs_made, ".\n\n") + "      Out of " + std::to_string(files_found) +
         " trustee assignments for files found:\n"
         "          -- " +
         std::to_string(files_made) + " trustee assignments made." +
         errors(files_found - files_made, ".\n") + records_of_no_kind(no_kind);
}

inline const std::string no_trustee_summary =
    " *** The -t (NoTrustee) option was specified.\n"
    "     No trustee assignments made.\n"
    " (or no TrusteeFile filename was found for this set.)\n";

struct entry_counts {
  long found = 0;
  long irm_made = 0;
  long owners_made = 0;
};

// One group (directories or files) of the owner and IRM block.
inline std::string entry_group(const std::string& kind_words, entry_counts counts, bool owner,
                               bool irm) {
  std::string text = "      Out of " + std::to_string(counts.found) +
                     " IRM/Ownership assignments for " + kind_words + " found:\n";
  text += "          -- " + std::to_string(counts.irm_made) + " IRM assignments made.   " +
          (irm ? "" : "(SetIRM not specified)");
  text += irm ? errors(counts.found - counts.irm_made, ".\n") : "\n";
  text += "          -- " + std::to_string(counts.owners_made) + " Owner assignments made. " +
          (owner ? "" : "(SetOwner not specified)");
  text += owner ? errors(counts.found - counts.owners_made, ".\n") : "\n";
  return text;
}

inline std::string owner_irm_summary(entry_counts dirs, entry_counts files, bool owner, bool irm,
                                     long no_kind = 0) {
  return "\n\n Using data from [OWNER.IRM]:\n" + entry_group("directories", dirs, owner, irm) +
         "\n" + entry_group("files", files, owner, irm) + records_of_no_kind(no_kind);
}

inline const std::string no_owner_irm_summary =
    "\n *** The SetOwner or SetIRM option was not specified.\n"
    " (or no OwnerIRMFile filename was found for this set.)\n";

// A name the target lacks: the records that need it and the code of its
// lookup (-601, 0x89fc).
struct lacking_name {
  std::string name;
  long records;
  std::string code;
};

// The summary's list of the names the target lacks, after an empty line:
// "      NAME: N records, CODE"; nothing when there are none.
inline std::string names_lacking(const std::vector<lacking_name>& names) {
  if (names.empty()) return "";
  std::string text = "\n Names the target lacks:\n";
  for (const auto& [name, records, code] : names)
    text += "      " + name + ": " + std::to_string(records) +
            (records == 1 ? " record, " : " records, ") + code + "\n";
  return text;
}

inline const std::string summary_title =
    "\n\n\t\t* * *   R u n   S u m m a r y   * * *\n\t\t\t     (Data Set #1)\n\n";

inline const std::string report_end = "\n\t\t* * *   E n d   o f   R e p o r t   * * * \n\n\n";

// The report header of a run on server.
inline std::string report_header(const std::string& server, const std::string& migration_context,
                                 bool back_to_3x) {
  std::string text = "# QVLOAD Version 3.10\n# File (QVLOAD.RPT) created on " + fixed_date +
                     " at " + fixed_time + ".\n# Target server <" + server + ">.\n";
  if (!migration_context.empty())
    text +=
        "#\n# (Migration/Bindery mode - Workstation name context = <" + migration_context + ">)\n";
  if (back_to_3x) text += "# [ -3 option is used ].\n";
  return text + "#\n";
}

inline const std::string data_set_line = "# *** Data Set #1 ***\n#\n\n\n";

}  // namespace restorer_e2e
