#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_file.h"
#include "console.h"
#include "owner_irm_file.h"
#include "progress.h"
#include "run_control.h"
#include "text.h"
#include "trustee_file.h"

namespace {

constexpr output_kind every_kind[] = {output_kind::trustee, output_kind::report,
                                      output_kind::owner_irm, output_kind::batch};
constexpr std::string_view temporary_suffix = ".tmp";

std::string_view file_name(output_kind kind) {
  switch (kind) {
    case output_kind::trustee:
      return trustee_file_name;
    case output_kind::report:
      return report_file_name;
    case output_kind::owner_irm:
      return owner_irm_file_name;
    case output_kind::batch:
      break;
  }
  return batch_file_name;
}

dos_text_file& stream_of(output_streams& files, output_kind kind) {
  switch (kind) {
    case output_kind::trustee:
      return files.TrusteeFile;
    case output_kind::report:
      return files.ReportFile;
    case output_kind::owner_irm:
      return files.OwnerIRMFile;
    case output_kind::batch:
      break;
  }
  return files.BatchFile;
}

std::string& temporary_of(output_streams& files, output_kind kind) {
  return files.temporary_names[static_cast<std::size_t>(kind)];
}

// What every temporary name of the file begins with: "TRUSTEE.DAT.QVSAVE-".
std::string temporary_prefix(std::string_view name) {
  std::string prefix(name);
  prefix += '.';
  prefix += collector_program_name;
  prefix += '-';
  return prefix;
}

// The name is the run's own: its process and the time of day, and a number
// when a file of that name is there already.
std::string temporary_name(std::string_view name, int attempt) {
  std::string temporary = temporary_prefix(name);
  temporary += std::to_string(static_cast<long>(getpid()));
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local) > 0) temporary += stamp;
  if (attempt > 0) {
    temporary += '-';
    temporary += std::to_string(attempt);
  }
  temporary += temporary_suffix;
  return temporary;
}

// Whether the file's own name can take the finished file: missing, a file
// that can be written, or anything but a folder that a move replaces. A
// file that is there gives its permission bits to the one that replaces it
// (kept is -1 otherwise), as writing it in place would have kept them.
bool can_replace(const std::string& name, int& kept) {
  kept = -1;
  struct stat status;
  if (lstat(name.c_str(), &status) != 0) return errno == ENOENT;
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (!S_ISREG(status.st_mode)) return true;
  const int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  kept = static_cast<int>(status.st_mode & 0777);
  return true;
}

// ZAP mode's files hold the only record of what it removed.
bool removals_at_stake(const collector_run& run) {
  return run.options.zap_mode && run.counters.assignments_cleared > 0;
}

// The line of a failed write, on a line of its own: while the walk runs,
// its progress line may stand without a line end.
void show_write_failure(collector_run& run, output_kind kind, int error_number, bool walking) {
  if (walking && run.progress.line_shown) show(run, "\n", colour::normal);
  const std::string_view name = file_name(kind);
  show(run,
       format_text("Error writing [%.*s]: %s.\n", static_cast<int>(name.size()), name.data(),
                   std::strerror(error_number)),
       colour::error);
}

// Moves the closed file's temporary onto its own name; the errno of a
// failure, else 0.
int move_into_place(output_streams& files, output_kind kind) {
  std::string& temporary = temporary_of(files, kind);
  if (temporary.empty()) return 0;
  if (std::rename(temporary.c_str(), std::string(file_name(kind)).c_str()) != 0) return errno;
  temporary.clear();
  return 0;
}

void remove_temporary(output_streams& files, output_kind kind) {
  stream_of(files, kind).close();
  std::string& temporary = temporary_of(files, kind);
  if (!temporary.empty()) std::remove(temporary.c_str());
  temporary.clear();
}

// A batch file whose write failed: the run goes on without it.
void drop_batch_file(collector_run& run, int error_number) {
  show_write_failure(run, output_kind::batch, error_number, run.item.scan_in_progress);
  run.options.batch_on = false;
  output_streams& files = run.streams;
  files.BatchFile.close();
  if (removals_at_stake(run))
    move_into_place(files, output_kind::batch);
  else
    remove_temporary(files, output_kind::batch);
  temporary_of(files, output_kind::batch).clear();
}

// ZAP mode after a failure: every file as it stands.
void keep_as_they_stand(collector_run& run) {
  output_streams& files = run.streams;
  for (output_kind kind : every_kind) {
    stream_of(files, kind).close();
    move_into_place(files, kind);
  }
  const std::string& left = temporary_of(files, output_kind::trustee);
  const std::string where = left.empty() ? std::string(trustee_file_name) : left;
  const int32_t removed = run.counters.assignments_cleared;
  show(run,
       format_text("[%s] kept as it stands: it holds the %ld removed trustee assignment%s.\n",
                   where.c_str(), static_cast<long>(removed), plural_s(removed)),
       colour::warning);
}

}  // namespace

void note_unfinished_files(collector_run& run) {
  std::vector<std::string> found;
  std::error_code error;
  std::filesystem::directory_iterator entry(".", error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!name.ends_with(temporary_suffix)) continue;
    for (output_kind kind : every_kind) {
      if (name.starts_with(temporary_prefix(file_name(kind)))) {
        found.push_back(name);
        break;
      }
    }
  }
  std::sort(found.begin(), found.end());
  for (const std::string& name : found)
    show(run, "Unfinished save left alone: [" + name + "]\n", colour::warning);
}

bool open_output_file(collector_run& run, output_kind kind, dos_text_file::mode how) {
  dos_text_file& stream = stream_of(run.streams, kind);
  const std::string name(file_name(kind));
  if (how == dos_text_file::mode::append) return stream.open(name, how);
  int permissions = -1;
  if (!can_replace(name, permissions)) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = temporary_name(name, attempt);
    if (stream.open(temporary, dos_text_file::mode::create_new)) {
      // Where the file system keeps no permissions the file takes its own.
      if (permissions >= 0) stream.set_permissions(static_cast<unsigned>(permissions));
      temporary_of(run.streams, kind) = std::move(temporary);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

void check_output_files(collector_run& run) {
  output_streams& files = run.streams;
  for (output_kind kind : {output_kind::trustee, output_kind::owner_irm, output_kind::report}) {
    const dos_text_file& stream = stream_of(files, kind);
    if (stream.is_open() && stream.failed()) end_on_write_failure(run, kind, stream.error_number());
  }
  if (files.BatchFile.is_open() && files.BatchFile.failed())
    drop_batch_file(run, files.BatchFile.error_number());
}

void flush_before_removal(collector_run& run) {
  run.streams.TrusteeFile.flush();
  check_output_files(run);
}

void move_output_files_into_place(collector_run& run) {
  output_streams& files = run.streams;
  if (files.BatchFile.is_open()) {
    files.BatchFile.close();
    if (files.BatchFile.failed()) drop_batch_file(run, files.BatchFile.error_number());
  }
  // Every file is closed (and so written) before any is moved, so a failure
  // leaves no mixture of this save and the previous one.
  for (output_kind kind : {output_kind::trustee, output_kind::owner_irm, output_kind::report}) {
    dos_text_file& stream = stream_of(files, kind);
    if (!stream.is_open()) continue;
    stream.close();
    if (stream.failed()) end_on_write_failure(run, kind, stream.error_number());
  }
  for (output_kind kind : every_kind) {
    if (const int error_number = move_into_place(files, kind); error_number != 0) {
      if (kind == output_kind::batch)
        drop_batch_file(run, error_number);
      else
        end_on_write_failure(run, kind, error_number);
    }
  }
  files.settled = true;
}

void drop_output_files(collector_run& run) {
  if (removals_at_stake(run)) {
    keep_as_they_stand(run);
  } else {
    for (output_kind kind : every_kind) remove_temporary(run.streams, kind);
  }
  run.streams.settled = true;
}

void end_on_write_failure(collector_run& run, output_kind kind, int error_number) {
  const bool walking = run.item.scan_in_progress;
  run.item.scan_in_progress = false;  // nobody aborted: no trailers
  if (walking && !run.options.debug_flag) finish_progress(run);
  show_write_failure(run, kind, error_number, walking);
  drop_output_files(run);
  end_run(run, 1);
}
