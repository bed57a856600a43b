// The count and log of the changing operations a program called (see
// nw_change_requests in client.h).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "client_state.h"

namespace {

uint64_t change_requests = 0;

}  // namespace

void note_change_request(const char* operation) {
  ++change_requests;
  const char* const log = std::getenv("NWSIM_CHANGE_LOG");
  if (log == nullptr || *log == '\0') return;
  const int file = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) return;
  const std::string line = std::string(operation) + "\n";
  // A short write leaves a line the test reads as damaged: nothing to retry.
  [[maybe_unused]] const ssize_t written = ::write(file, line.data(), line.size());
  ::close(file);
}

uint64_t nw_change_requests() {
  return change_requests;
}
