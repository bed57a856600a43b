// Text files as the suite's DOS programs write them: every line ends with
// CR LF on disk, whatever the platform's text mode does. Every data file,
// report and batch file the programs write goes through dos_text_file.
// One owner per file; not for use from two threads at once.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// An output file whose "\n" are written as CR LF. Buffered; closed by
// close() or the destructor. Write errors are remembered, not reported on
// every call: failed() says whether any write, flush or close failed since
// the file was opened, and error_number() the errno of the first failure,
// so a program can check at the points it chooses.
class dos_text_file {
 public:
  // create: create or truncate; create_new: create, failing when the name
  // exists (a temporary file of its own); append: append, created when
  // missing.
  enum class mode { create, create_new, append };

  dos_text_file() = default;
  ~dos_text_file() { close(); }
  dos_text_file(const dos_text_file&) = delete;
  dos_text_file& operator=(const dos_text_file&) = delete;

  // Opens the file as mode says. False when it cannot be opened (errno
  // tells why).
  bool open(const std::string& path, mode how);
  bool is_open() const { return file_ != nullptr; }
  // Gives the open file these permission bits, as chmod does (the umask
  // does not apply). False when the file system refuses.
  bool set_permissions(unsigned permissions);
  void close();

  // Writes the text with every "\n" as CR LF (an existing "\r\n" is not
  // doubled: a CR already before the LF is kept as it is).
  void write(std::string_view text);
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Hands the buffered bytes to the operating system.
  void flush();
  bool failed() const { return failed_; }
  int error_number() const { return error_number_; }

 private:
  void fail();

  std::FILE* file_ = nullptr;
  bool failed_ = false;
  int error_number_ = 0;
  bool last_was_cr_ = false;
};
