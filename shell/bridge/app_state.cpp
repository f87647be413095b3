/*
 * Keeps bridge bookkeeping for the run: channels and listeners under increasing ids, each tied to
 * a web view label, plus a count per label of how often its page has gone.
 */
#include "shell/bridge/app_state.hpp"

#include <utility>

namespace shell::bridge {

std::uint64_t ChannelStore::open(std::string webview_label, nlohmann::json payload) {
  std::uint64_t id = next_id_++;
  channels_.emplace(id, Channel{std::move(webview_label), std::move(payload)});
  return id;
}

Result<nlohmann::json> ChannelStore::take(std::uint64_t id, std::string_view webview_label) {
  auto it = channels_.find(id);
  // An id held by another web view fails exactly like an unknown one; a taken channel is erased,
  // so a second take fails too.
  if (it == channels_.end() || it->second.webview_label != webview_label) {
    return fail(ErrorKind::channel, "channel " + std::to_string(id) + " not found");
  }
  nlohmann::json payload = std::move(it->second.payload);
  channels_.erase(it);
  return payload;
}

std::uint64_t ListenerTable::add(std::string event, std::string webview_label) {
  std::uint64_t id = next_id_++;
  listeners_.emplace(id, Listener{std::move(event), std::move(webview_label)});
  return id;
}

Result<void> ListenerTable::remove(std::string_view event, std::uint64_t id, std::string_view webview_label) {
  return remove_own_listener(listeners_, event, id, webview_label);
}

std::uint64_t AppState::document(std::string_view webview_label) const {
  auto it = documents.find(webview_label);
  return it == documents.end() ? 0 : it->second;
}

// The count starts at 1 on a label's first call, while document() reports 0 for a label never
// seen.
void AppState::page_gone(std::string_view webview_label) {
  events.release(webview_label);
  resources.release(webview_label);
  auto it = documents.find(webview_label);
  if (it == documents.end()) {
    documents.emplace(std::string(webview_label), 1);
  } else {
    ++it->second;
  }
}

}  // namespace shell::bridge
