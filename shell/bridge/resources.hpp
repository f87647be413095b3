#pragma once

// Native objects a page holds by number: images, menus and the like. Each
// belongs to the web view that made it; another web view asking for its id
// is told it does not exist. Ids come from one counter for the whole process
// and are never handed out twice, so a stale id can never reach a newer
// object. A web view's resources go when its page goes (a new document or
// the web view's end). Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/core/error.hpp"

namespace shell::bridge {

class Resource {
 public:
  virtual ~Resource() = default;
  // A short lower-case name for messages ("image", "menu").
  virtual std::string_view kind() const = 0;
};

class ResourceTable {
 public:
  std::uint64_t add(std::string webview_label, std::shared_ptr<Resource> resource);

  // "resource <id> not found" for an unknown id or one of another web view.
  Result<std::shared_ptr<Resource>> find(std::string_view webview_label, std::uint64_t id) const;

  // Typed access. T names its kind in `static constexpr std::string_view
  // resource_kind`; an id of another kind is "resource <id> is not a <kind>".
  template <class T>
  Result<std::shared_ptr<T>> get(std::string_view webview_label, std::uint64_t id) const {
    ORV_TRY(auto found, find(webview_label, id));
    auto typed = std::dynamic_pointer_cast<T>(found);
    if (!typed) return fail(ErrorKind::resource, "resource " + std::to_string(id) + " is not a " + std::string(T::resource_kind));
    return typed;
  }

  // Releases the table's hold; holders of a shared pointer keep the object
  // until they let go. Unknown or foreign ids as in find().
  Result<void> close(std::string_view webview_label, std::uint64_t id);

  // Everything one web view holds, when its page goes.
  void release(std::string_view webview_label);

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string webview_label;
    std::shared_ptr<Resource> resource;
  };
  std::map<std::uint64_t, Entry> entries_;
};

}  // namespace shell::bridge
