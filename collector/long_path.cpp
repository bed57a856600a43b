/*
 * Turns an 8.3 path into its long form by growing two strings in step from the volume down: the
 * 8.3 prefix that each lookup names, and the result that takes the name it returns. item_pathname
 * runs this at most once per item and serves the kept text until pathname_ready is cleared.
 */
#include "long_path.h"

#include "client.h"
#include "console.h"
#include "text.h"

int long_path(collector_run& run, std::string_view path, std::string& out) {
  if (path.size() > long_path_input_limit) {
    plain_write("Path name > 300 bytes. More than I'm designed to handle!\n");
    return -1;
  }
  const std::size_t colon = path.find(':');
  const std::string_view volume = path.substr(0, colon == std::string_view::npos ? 0 : colon);
  std::string result(volume);
  result += ':';
  std::string short_prefix = result;

  std::string rest(colon == std::string_view::npos ? path : path.substr(colon + 1));
  if (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
  trim_left(rest);
  trim_right(rest);

  int status = 0;
  std::string name;
  std::size_t start = 0;
  // The last component ends at the size, so start becomes size + 1 and stops the loop; an empty
  // rest passes once and is skipped.
  while (start <= rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    const std::string_view component(rest.data() + start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (result.size() + 1 > long_path_limit) {
      status = nw_name_too_long;
      break;
    }
    result += '\\';
    // The lookup names the entry itself, so the prefix goes without the
    // backslash that ends it.
    if (short_prefix.back() != ':') short_prefix += '\\';
    short_prefix += component;
    const nw_code code = nw_long_name(run.session.connection, 0, short_prefix, 0, 4, name);
    if (code != nw_success) {
      status = code;
      break;
    }
    if (name.size() > long_name_component_limit || result.size() + name.size() > long_path_limit) {
      status = nw_name_too_long;
      break;
    }
    result += name;
  }
  out = std::move(result);
  return status;
}

const std::string& item_pathname(collector_run& run) {
  item_state& item = run.item;
  if (item.pathname_ready) return item.pathname;
  std::string_view short_form = item.item_path;
  // The trustee scan drops a directory's backslash in place; the owner/IRM
  // scan, which runs first, sees it still there.
  if (item.item_is_directory && !short_form.empty() && short_form.back() == '\\')
    short_form.remove_suffix(1);
  item.pathname.assign(short_form);
  if (run.options.long_names) {
    item.long_path_result = long_path(run, short_form, item.long_path_buffer);
    // A failed conversion leaves the 8.3 form in pathname, and it is not tried again for this
    // item, since pathname_ready is set either way.
    if (item.long_path_result == 0) item.pathname = item.long_path_buffer;
  }
  item.pathname_ready = true;
  return item.pathname;
}
