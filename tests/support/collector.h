// What the collector's end-to-end tests share: the network fixture
// (support/network.h) with a working folder for QVSAVE's files, runs of
// QVSAVE with a fixed clock, and the header texts of its files written from
// their formats.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/network.h"
#include "support/process.h"

namespace collector_test {

// QUORVEL_CLOCK of every run, and the header texts it gives.
constexpr const char* fixed_clock = "2026-03-05T09:04:05";
constexpr const char* fixed_date = "05 Mar 2026";
constexpr const char* fixed_time = "09:04:05";

// A network with a working folder for QVSAVE's files beside it, and QVSAVE
// run there with the fixed clock and its keys from a file.
class collector_fixture : public testsupport::network {
 public:
  collector_fixture() { std::filesystem::create_directory(work_directory()); }

  std::filesystem::path work_directory() const { return folder() / "work"; }
  std::filesystem::path work_file(const std::string& name) const { return work_directory() / name; }

  // QVSAVE in the working folder, with QVSAVE_ZAP_CODE unset unless
  // zap_code is given.
  testsupport::run_result qvsave(const std::vector<std::string>& arguments,
                                 const std::string& keys = "", const std::string& zap_code = "") {
    return qvsave_after("", arguments, keys, zap_code);
  }

  // The same with a limit on the size of every file it writes (bytes, a
  // multiple of 512): a write past it fails with "File too large", as on a
  // full disk (SIGXFSZ is ignored, so the write reports the error).
  testsupport::run_result qvsave_with_file_limit(std::size_t limit_bytes,
                                                 const std::vector<std::string>& arguments,
                                                 const std::string& keys = "",
                                                 const std::string& zap_code = "") {
    return qvsave_after("trap '' XFSZ; ulimit -f " + std::to_string(limit_bytes / 512) + " && ",
                        arguments, keys, zap_code);
  }

  // The same with standard error sent into standard output's pipe, as
  // "QVSAVE -d > log 2>&1" sends both into one log: out holds them in the
  // order they were written.
  testsupport::run_result qvsave_logged(const std::vector<std::string>& arguments) {
    return qvsave_after("exec 2>&1; ", arguments, "", "");
  }

  // The names in the working folder, sorted.
  std::vector<std::string> work_files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work_directory()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  using testsupport::network::file;  // the network file
  // The bytes of a file in the working folder.
  std::string file(const std::string& name) const {
    return testsupport::read_file(work_file(name));
  }
  bool has_file(const std::string& name) const { return std::filesystem::exists(work_file(name)); }

 private:
  testsupport::run_result qvsave_after(const std::string& shell_before,
                                       const std::vector<std::string>& arguments,
                                       const std::string& keys, const std::string& zap_code) {
    testsupport::keyed_run run;
    run.program = "QVSAVE";
    run.arguments = arguments;
    run.directory = work_directory();
    run.keys = keys;
    run.shell_before = shell_before;
    run.environment["QUORVEL_CLOCK"] = fixed_clock;
    if (zap_code.empty())
      run.unset.push_back("QVSAVE_ZAP_CODE");
    else
      run.environment["QVSAVE_ZAP_CODE"] = zap_code;
    return run_keyed(run);
  }
};

// Compares a written file with the expected text (written with "\n"), with
// the line ends visible when they differ.
inline void expect_file(const std::string& actual, const std::string& expected_lf) {
  EXPECT_EQ(testsupport::visible(actual), testsupport::visible(testsupport::crlf(expected_lf)));
}

// The header options of the data files and the report.
struct header_options {
  std::string server = "FS1";
  std::string volume = "SYS:";
  std::string start_path = "SYS:PUBLIC";
  bool bindery = false;
  bool long_names = false;
  bool scan_dirs = true;
  bool scan_files = true;
  bool zap = false;
  bool owners = false;
  bool irms = false;
};

inline std::string trustee_header(const header_options& h) {
  std::string t = "# QVSAVE Version 3.12\n";
  t += std::string("# File (TRUSTEE.DAT) created on ") + fixed_date + " at " + fixed_time + ".\n";
  t += "# Source server <" + h.server + ">\n";
  t += h.bindery ? "[S]Bindery_Mode\n" : "[S]NDS_Mode\n";
  if (h.long_names) t += "[L]EnableLongNameSupport\n";
  t += "[V]" + h.volume + "\n";
  t += "# Starting path is [" + h.server + "/" + h.start_path + "]\n";
  t += "#\n";
  t += h.scan_dirs ? "# Directories were scanned.\n" : "# NOTE: No directories were scanned.\n";
  t += h.scan_files ? "# Files were scanned.\n" : "# NOTE: No files were scanned.\n";
  t += "#\n\n";
  t += "#    --- Sample entry; do not use ---\n";
  t += "#***[Data]\n";
  t += "#[x]file_or_directory_name [x=F or D]\n";
  t += h.bindery ? "#[x]Bindery_object_name [x=U or G or ?]\n" : "#[?]NDS_object_name\n";
  t += "#***[........]             [rights]\n";
  t += "#    --- Sample entry; do not use ---\n";
  t += "#\n#\n";
  t += "###################################\n";
  t += "## Please do not edit this file  ##\n";
  t += "## without first reading the doc ##\n";
  t += "###################################\n";
  t += "#\n\n";
  if (h.zap) {
    t += "################################\n";
    t += "###  The  following trustee  ###\n";
    t += "### assignments were cleared ###\n";
    t += "################################\n";
    t += "#\n";
  }
  return t;
}

inline std::string owner_irm_header(const header_options& h) {
  std::string t = "# QVSAVE Version 3.12\n";
  t += std::string("# File (OWNER.IRM) created on ") + fixed_date + " at " + fixed_time + ".\n";
  t += "# Source server <" + h.server + ">\n";
  t += h.bindery ? "[S]Bindery_Mode\n" : "[S]NDS_Mode\n";
  t += "#\n\n";
  t += h.scan_dirs ? "# Directories were scanned.\n" : "# NOTE: No directories were scanned.\n";
  t += h.scan_files ? "# Files were scanned.\n" : "# NOTE: No files were scanned.\n";
  t += "#\n\n";
  if (h.owners) t += "[O]Ownership\n";
  if (h.irms) t += "[I]IRM\n";
  if (h.long_names) t += "[L]EnableLongNameSupport\n";
  t += "\n";
  t += "#    --- Sample entry; do not use ---\n";
  t += "#***[Data]\n";
  t += "#[x]file_or_directory_name [x=F or D]\n";
  t += "#***[........]             [IRM rights]\n";
  t += h.bindery ? "#[?]Bindery_object_name\n" : "#[?]NDS_object_name\n";
  t += "#    --- Sample entry; do not use ---\n";
  t += "#\n#\n";
  t += "###################################\n";
  t += "## Please do not edit this file  ##\n";
  t += "## without first reading the doc ##\n";
  t += "###################################\n";
  t += "#\n\n";
  return t;
}

// The report header of a run that writes TRUSTEE.DAT.
inline std::string report_header(const header_options& h) {
  std::string t = "# QVSAVE Version 3.12\n";
  t += std::string("# File (QVSAVE.RPT) created on ") + fixed_date + " at " + fixed_time + ".\n";
  t += "# Source server <" + h.server + ">\n";
  t += h.bindery ? "[S]Bindery_Mode\n" : "[S]NDS_Mode\n";
  if (h.long_names) t += "[L]EnableLongNameSupport\n";
  t += "#\n";
  t += h.scan_dirs ? "# Directories were scanned.\n" : "# NOTE: No directories were scanned.\n";
  t += h.scan_files ? "# Files were scanned.\n" : "# NOTE: No files were scanned.\n";
  t += "#\n";
  t += "# *** Data Set #1 ***\n#\n\n\n";
  if (h.zap) {
    t += "################################\n";
    t += "###  The  following trustee  ###\n";
    t += "### assignments were cleared ###\n";
    t += "################################\n";
    t += "#\n\n";
  }
  t += " Reading File Trustee information from [" + h.server + "/" + h.start_path +
       "]\n into [TRUSTEE.DAT].\n\n";
  return t;
}

// The trailer of TRUSTEE.DAT for counts that the test states.
inline std::string trustee_trailer(const std::string& dirs, const std::string& dir_trustees,
                                   const std::string& dir_assignments, const std::string& files,
                                   const std::string& file_trustees,
                                   const std::string& file_assignments) {
  return "\n\n# " + dirs + "\n#     " + dir_trustees + "\n#     -- Total of " + dir_assignments +
         " found.\n\n# " + files + "\n#     " + file_trustees + "\n#     -- Total of " +
         file_assignments + " found.\n\n";
}

inline std::string record(const std::string& path, const std::string& trustee,
                          const std::string& rights) {
  return "***[Data]\n" + path + "\n" + trustee + "\n***[" + rights + "]\n\n";
}

}  // namespace collector_test
