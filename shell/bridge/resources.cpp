/*
 * Maps process-wide ids to shared resources, each tagged with the label of the web view that added
 * it. Every lookup and close checks that label against the caller's.
 */
#include "shell/bridge/resources.hpp"

#include <atomic>
#include <utility>

namespace shell::bridge {
namespace {

// Shared by every table, so ids stay unique even across tables.
std::atomic<std::uint64_t> next_resource_id{1};

Error not_found(std::uint64_t id) { return Error{ErrorKind::resource, "resource " + std::to_string(id) + " not found"}; }

}  // namespace

std::uint64_t ResourceTable::add(std::string webview_label, std::shared_ptr<Resource> resource) {
  // Relaxed order is enough because only the value's uniqueness matters. The counter starts at 1,
  // so 0 is never an id.
  std::uint64_t id = next_resource_id.fetch_add(1, std::memory_order_relaxed);
  entries_.emplace(id, Entry{std::move(webview_label), std::move(resource)});
  return id;
}

Result<std::shared_ptr<Resource>> ResourceTable::find(std::string_view webview_label, std::uint64_t id) const {
  auto it = entries_.find(id);
  // A foreign id gives the same error as an unknown one, so a web view cannot tell that another's
  // ids exist.
  if (it == entries_.end() || it->second.webview_label != webview_label) return std::unexpected(not_found(id));
  return it->second.resource;
}

Result<void> ResourceTable::close(std::string_view webview_label, std::uint64_t id) {
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.webview_label != webview_label) return std::unexpected(not_found(id));
  entries_.erase(it);
  return {};
}

void ResourceTable::release(std::string_view webview_label) {
  std::erase_if(entries_, [webview_label](auto const& entry) { return entry.second.webview_label == webview_label; });
}

}  // namespace shell::bridge
