#pragma once

// Owners for what GLib hands over: a unique_ptr whose deleter is the type's
// own release function, so a reference taken or a string returned is given
// back on every path out of a scope.
//   GObjectPtr<GFile>  g_object_unref     GText      g_free
//   GVariantPtr        g_variant_unref    GBytesPtr  g_bytes_unref
//   GErrorPtr          g_error_free
// `adopt` takes over a reference the caller already holds (a "transfer full"
// return); `retain` takes a new one.

#include <glib-object.h>

#include <memory>

namespace shell {

template <auto release>
struct GReleaser {
  template <class T>
  void operator()(T* p) const noexcept {
    release(p);
  }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GReleaser<g_object_unref>>;
using GText = std::unique_ptr<char, GReleaser<g_free>>;
using GVariantPtr = std::unique_ptr<GVariant, GReleaser<g_variant_unref>>;
using GBytesPtr = std::unique_ptr<GBytes, GReleaser<g_bytes_unref>>;
using GErrorPtr = std::unique_ptr<GError, GReleaser<g_error_free>>;

template <class T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

template <class T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(object != nullptr ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

}  // namespace shell
