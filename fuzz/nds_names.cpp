// NDS name canonicalisation and typing: the input is a context and a name,
// separated by the first newline. The context is typed as a context; under
// it (or under [Root] when it is refused) the name is canonicalised. A name
// that is accepted must come out as a typed name from the root that stays
// the same when read again from the root, fits the client's buffers and
// splits into typed components.
#include "nds_names.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

bool special(const std::string& name) {
  return name == nds_root_name || name == nds_public_name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  const std::string context_text = split == std::string::npos ? "[Root]" : input.substr(0, split);
  const std::string name = split == std::string::npos ? input : input.substr(split + 1);

  std::string context = "unchanged";
  if (nds_canonicalize_context(context_text, context) != 0) {
    fuzz_require(context == "unchanged", "a refused context leaves the result alone");
    context = std::string(nds_root_name);
  } else {
    fuzz_require(context.size() <= nds_max_name, "a context fits the buffers", context);
    std::string again;
    fuzz_require(nds_canonicalize_context(context, again) == 0 && again == context,
                 "a typed context reads the same again", context);
    std::vector<nds_component> parts;
    fuzz_require(context == nds_root_name || nds_split(context, parts), "a typed context splits",
                 context);
  }

  std::string canonical = "unchanged";
  if (nds_canonicalize(name, context, canonical) != 0) {
    fuzz_require(canonical == "unchanged", "a refused name leaves the result alone");
    return 0;
  }
  fuzz_require(!canonical.empty() && canonical.size() <= nds_max_name, "a name fits the buffers",
               canonical);
  fuzz_require(nds_names_equal(canonical, canonical), "a name equals itself", canonical);
  if (special(canonical)) return 0;

  std::vector<nds_component> parts;
  fuzz_require(nds_split(canonical, parts) && !parts.empty(), "a canonical name splits", canonical);
  for (const nds_component& part : parts) {
    fuzz_require(!part.type.empty() && !part.value.empty(), "every component is typed", canonical);
  }
  fuzz_require(nds_leftmost_type(canonical) == parts.front().type, "the leftmost type", canonical);
  fuzz_require(nds_leftmost_value(canonical) == parts.front().value, "the leftmost value",
               canonical);
  const std::string container = nds_container(canonical);
  fuzz_require(container.empty() == (parts.size() == 1), "a container unless top-level", canonical);

  // Typed from the root, the name reads the same again, under any context.
  std::string again;
  fuzz_require(nds_canonicalize(canonical, "[Root]", again) == 0 && again == canonical,
               "a canonical name reads the same again", canonical);
  if (canonical.size() < nds_max_name) {
    fuzz_require(nds_canonicalize("." + canonical, context, again) == 0 && again == canonical,
                 "a canonical name with a leading dot reads the same under the context", canonical);
  }
  return 0;
}
