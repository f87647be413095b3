/*
 * Turns an errno value into the debug text that fatal reports print. A linear search over a
 * constant table gives the kind name, strerror_r gives the system's message, and describe_os_error
 * joins the code, kind and quoted message into one string. Neither function keeps any state
 * between calls, so they can be called from any thread in any order.
 */
#include "src/os_error.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include "shell/core/error.hpp"

namespace orv {
namespace {

// Pairs one errno value with its kind name; several codes may share a name, as EPERM and EACCES
// both give PermissionDenied.
struct KindName {
  int code;
  std::string_view name;
};

// Grouped the way callers reason about them rather than by number; EAGAIN and
// EWOULDBLOCK are the same value on Linux.
constexpr KindName kind_names[] = {
    {EPERM, "PermissionDenied"},
    {EACCES, "PermissionDenied"},
    {ENOENT, "NotFound"},
    {EINTR, "Interrupted"},
    {E2BIG, "ArgumentListTooLong"},
    {EAGAIN, "WouldBlock"},
    {ENOMEM, "OutOfMemory"},
    {EBUSY, "ResourceBusy"},
    {EEXIST, "AlreadyExists"},
    {EXDEV, "CrossesDevices"},
    {ENOTDIR, "NotADirectory"},
    {EISDIR, "IsADirectory"},
    {EINVAL, "InvalidInput"},
    {ETXTBSY, "ExecutableFileBusy"},
    {EFBIG, "FileTooLarge"},
    {ENOSPC, "StorageFull"},
    {ESPIPE, "NotSeekable"},
    {EROFS, "ReadOnlyFilesystem"},
    {EMLINK, "TooManyLinks"},
    {EPIPE, "BrokenPipe"},
    {EDEADLK, "Deadlock"},
    {ENAMETOOLONG, "InvalidFilename"},
    {ENOSYS, "Unsupported"},
    {ENOTEMPTY, "DirectoryNotEmpty"},
    {ELOOP, "FilesystemLoop"},
    {EADDRINUSE, "AddrInUse"},
    {EADDRNOTAVAIL, "AddrNotAvailable"},
    {ENETDOWN, "NetworkDown"},
    {ENETUNREACH, "NetworkUnreachable"},
    {ECONNABORTED, "ConnectionAborted"},
    {ECONNRESET, "ConnectionReset"},
    {ENOTCONN, "NotConnected"},
    {ETIMEDOUT, "TimedOut"},
    {ECONNREFUSED, "ConnectionRefused"},
    {EHOSTUNREACH, "HostUnreachable"},
    {ESTALE, "StaleNetworkFileHandle"},
    {EDQUOT, "FilesystemQuotaExceeded"},
};

}  // namespace

// Returns the first match in table order. A code with no entry, such as zero or a negative value,
// falls through to Uncategorized.
std::string_view os_error_kind(int code) {
  for (auto const& entry : kind_names) {
    if (entry.code == code) return entry.name;
  }
  return "Uncategorized";
}

std::string describe_os_error(int code) {
  char buffer[256] = {};
  // The GNU form: returns either the buffer or a static text.
  char const* message = ::strerror_r(code, buffer, sizeof buffer);
  // For code 2 the result reads Os { code: 2, kind: NotFound, message: followed by the quoted
  // system text and a closing brace.
  std::string out = "Os { code: ";
  out += std::to_string(code);
  out += ", kind: ";
  out += os_error_kind(code);
  out += ", message: ";
  shell::append_quoted(out, message);
  out += " }";
  return out;
}

}  // namespace orv
