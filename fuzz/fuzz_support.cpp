#include "fuzz_support.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

struct scratch_folder {
  std::string path;
  scratch_folder() {
    // Files are written and truncated for every input: memory is much
    // faster for that than a disk, so /dev/shm is taken where it exists.
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || *base == '\0')
      base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/quorvel-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("fuzz: cannot make a scratch folder");
      std::abort();
    }
    path = pattern;
  }
  ~scratch_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& fuzz_scratch_folder() {
  static const scratch_folder folder;
  return folder.path;
}
