#include "shell/groups/image.hpp"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <variant>

#include "shell/bridge/app_state.hpp"
#include "shell/bridge/args.hpp"
#include "shell/bridge/message.hpp"
#include "shell/core/glib_ptr.hpp"

namespace shell::groups {
namespace {

// The bridge's argument cap and these limits are one rule: the largest input
// of this group (64 MiB of encoded data for from_bytes, or of pixels for new)
// must reach the command as base64 text with its other fields.
static_assert(max_image_pixels * 4 <= max_encoded_image_bytes);
static_assert(bridge::max_args_bytes >= (max_encoded_image_bytes + 2) / 3 * 4 + 4096);

using nlohmann::json;

Error too_large() { return Error{ErrorKind::image, "image too large"}; }

// The loader's type for the data's signature, or null.
char const* format_of(std::span<const std::uint8_t> d) {
  auto starts = [d](std::initializer_list<std::uint8_t> magic) {
    return d.size() >= magic.size() && std::equal(magic.begin(), magic.end(), d.begin());
  };
  if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})) return "png";
  if (starts({0xff, 0xd8, 0xff})) return "jpeg";
  if (starts({'G', 'I', 'F', '8'})) return "gif";
  if (starts({'B', 'M'})) return "bmp";
  if (starts({0x00, 0x00, 0x01, 0x00})) return "ico";
  return nullptr;
}

std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at) {
  return std::uint32_t{d[at]} | std::uint32_t{d[at + 1]} << 8 | std::uint32_t{d[at + 2]} << 16 |
         std::uint32_t{d[at + 3]} << 24;
}

// The BMP and ICO loaders size their header buffers from offsets in the
// data before any image size is known: a few bytes could make them ask for
// gigabytes. Offsets past the end of the data cannot be valid, so such data
// is refused before the loader sees it.
bool offsets_fit(std::string_view format, std::span<const std::uint8_t> d) {
  if (format == "bmp") {
    if (d.size() < 18) return true;  // too short to name an offset; the loader refuses it
    return le32(d, 10) <= d.size() && le32(d, 14) <= d.size() - 14;
  }
  if (format == "ico") {
    if (d.size() < 6) return true;
    std::size_t count = std::size_t{d[4]} | std::size_t{d[5]} << 8;
    if (6 + count * 16 > d.size()) return false;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t offset = le32(d, 6 + i * 16 + 12);
      if (offset + 40 > d.size()) return false;
    }
  }
  return true;
}

struct SizeCheck {
  bool too_large = false;
};

// Before the loader allocates its pixels: a size over the limits is refused.
// A size of zero tells the format's module to allocate nothing more (any
// other size is only a scaling request, made after the full-size pixels
// are allocated).
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  if (width <= 0 || height <= 0 || !check_image_size(static_cast<std::uint64_t>(width),
                                                     static_cast<std::uint64_t>(height))) {
    check->too_large = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
}

std::shared_ptr<Image> to_rgba(GdkPixbuf* pixbuf) {
  auto width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  auto height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
  auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  guint8 const* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  std::uint8_t* o = out.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    guint8 const* row = pixels + y * stride;
    for (std::uint32_t x = 0; x < width; ++x) {
      guint8 const* p = row + std::size_t{x} * static_cast<std::size_t>(channels);
      *o++ = p[0];
      *o++ = p[1];
      *o++ = p[2];
      *o++ = alpha ? p[3] : 0xff;
    }
  }
  return std::make_shared<Image>(std::move(out), width, height);
}

// Closes the file on every way out; errno is read before that.
struct FileDescriptor {
  explicit FileDescriptor(int opened) : fd(opened) {}
  FileDescriptor(FileDescriptor const&) = delete;
  FileDescriptor& operator=(FileDescriptor const&) = delete;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

using Input = std::variant<std::vector<std::uint8_t>, std::string>;  // bytes, or a file's path

Result<std::shared_ptr<Image>> decode_input(Input const& input) {
  if (auto const* path = std::get_if<std::string>(&input)) {
    ORV_TRY(auto bytes, read_image_file(*path));
    return decode_image(bytes);
  }
  return decode_image(std::get<std::vector<std::uint8_t>>(input));
}

// The pixels as a JSON array of numbers, written by hand: fast enough for
// 64 MiB on a worker, and no JSON value per byte.
std::string bytes_as_json(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ',';
    unsigned v = bytes[i];
    if (v >= 100) out += static_cast<char>('0' + v / 100);
    if (v >= 10) out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
  }
  out += ']';
  return out;
}

// What the handlers share. Work handed off holds it weakly, so work that
// finishes after the commands (and the application) have gone touches
// nothing.
struct ImageCommands {
  OffLoop off_loop;
};

// `work` off the loop, its result (an error when it throws) to `finish` on it.
template <class T>
void run_off_loop(ImageCommands const& commands, std::function<Result<T>()> work,
                  std::function<void(Result<T>)> finish) {
  auto result = std::make_shared<Result<T>>(fail(ErrorKind::image, "internal error"));
  commands.off_loop(
      [result, work = std::move(work)]() {
        try {
          *result = work();
        } catch (...) {
          *result = fail(ErrorKind::image, "internal error");
        }
      },
      [result, finish = std::move(finish)]() { finish(std::move(*result)); });
}

// Work off the loop on a worker thread of GLib's pool. Made and ended on the
// main thread; `work` touches only what the job itself holds.
struct OffLoopJob {
  std::function<void()> work;
  std::function<void()> finish;
};

void free_job(gpointer data) { delete static_cast<OffLoopJob*>(data); }

// `work` throws nothing: run_off_loop makes its failures the answer.
void run_in_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  static_cast<OffLoopJob*>(data)->work();
  g_task_return_boolean(task, TRUE);
}

void on_worker_done(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<OffLoopJob*>(g_task_get_task_data(G_TASK(result)));
  // The task may be released last by the worker thread; what `finish` holds
  // (the pending call, with its WebKit message) must go here, on this one.
  std::function<void()> finish = std::move(job->finish);
  job->finish = nullptr;
  try {
    finish();
  } catch (...) {
    // Nothing may cross into GLib; the call is left unanswered.
  }
}

void off_loop_in_pool(std::function<void()> work, std::function<void()> finish) {
  auto job = std::make_unique<OffLoopJob>(OffLoopJob{std::move(work), std::move(finish)});
  GObjectPtr<GTask> task = adopt(g_task_new(nullptr, nullptr, on_worker_done, nullptr));
  g_task_set_task_data(task.get(), job.release(), free_job);
  // Running holds the task until on_worker_done has been called; our
  // reference goes here.
  g_task_run_in_thread(task.get(), run_in_worker);
}

void start_decode(std::shared_ptr<ImageCommands> const& commands, bridge::CallContext& call, Result<Input> input,
                  bridge::Completion done) {
  if (!input) return done(std::unexpected(std::move(input).error()));
  std::function<void(Result<std::shared_ptr<Image>>)> finish =
      [weak = std::weak_ptr<ImageCommands>(commands), state = &call.app, webview = std::string(call.webview_label),
       document = call.app.document(call.webview_label), done](Result<std::shared_ptr<Image>> image) {
        auto alive = weak.lock();
        if (!alive) return;
        // The page that asked went meanwhile: its image must not outlive it.
        if (state->document(webview) != document) return done(fail(ErrorKind::image, "the page that asked is gone"));
        if (!image) return done(std::unexpected(std::move(image).error()));
        done(json(state->resources.add(webview, std::move(*image))));
      };
  run_off_loop<std::shared_ptr<Image>>(*commands, [input = std::move(*input)]() { return decode_input(input); },
                                       std::move(finish));
}

Result<std::string> path_arg(bridge::CallContext const& call) {
  ORV_TRY(auto path, bridge::string_field(call, "path"));
  if (path.empty() || path.find('\0') != std::string::npos) return bridge::invalid_arg(call, "path", "a file path");
  return path;
}

Result<std::shared_ptr<Image>> image_arg(bridge::CallContext const& call) {
  ORV_TRY(auto rid, bridge::id_field(call, "rid"));
  return call.app.resources.get<Image>(call.webview_label, rid);
}

}  // namespace

Result<void> check_image_size(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || width > max_image_side || height > max_image_side ||
      width * height > max_image_pixels) {
    return std::unexpected(too_large());
  }
  return {};
}

Result<std::vector<std::uint8_t>> bytes_field(bridge::CallContext const& call, std::string_view field,
                                              std::size_t limit) {
  constexpr std::string_view expected = "an array of bytes (0 to 255) or base64 text";
  auto it = call.args.find(field);
  if (it == call.args.end()) return bridge::invalid_arg(call, field, expected);
  json const& value = *it;
  std::vector<std::uint8_t> out;
  if (value.is_array()) {
    if (value.size() > limit) return fail(ErrorKind::image, "image data too large");
    out.reserve(value.size());
    for (json const& item : value) {
      if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) return bridge::invalid_arg(call, field, expected);
      out.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
    }
    return out;
  }
  if (!value.is_string()) return bridge::invalid_arg(call, field, expected);
  auto const& text = value.get_ref<std::string const&>();
  // Strict standard base64: the alphabet, and '=' padding only at the end.
  if (text.size() % 4 != 0) return bridge::invalid_arg(call, field, expected);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
              (c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '='));
    if (!ok) return bridge::invalid_arg(call, field, expected);
  }
  if (text.size() / 4 * 3 > limit + 2) return fail(ErrorKind::image, "image data too large");
  gsize length = 0;
  std::unique_ptr<guchar, GReleaser<g_free>> decoded(g_base64_decode(text.c_str(), &length));
  out.assign(decoded.get(), decoded.get() + length);
  if (out.size() > limit) return fail(ErrorKind::image, "image data too large");
  return out;
}

Result<std::shared_ptr<Image>> decode_new_image(bridge::CallContext const& call) {
  ORV_TRY(auto width, bridge::id_field(call, "width"));
  ORV_TRY(auto height, bridge::id_field(call, "height"));
  ORV_TRY_STEP(check_image_size(width, height));
  std::size_t expected = static_cast<std::size_t>(width * height * 4);
  ORV_TRY(auto rgba, bytes_field(call, "rgba", expected));
  if (rgba.size() != expected) {
    return fail(ErrorKind::image, "rgba holds " + std::to_string(rgba.size()) + " bytes, but a " + std::to_string(width) +
                                      "x" + std::to_string(height) + " image needs " + std::to_string(expected));
  }
  return std::make_shared<Image>(std::move(rgba), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

Result<std::shared_ptr<Image>> decode_image(std::span<const std::uint8_t> encoded) {
  if (encoded.size() > max_encoded_image_bytes) return fail(ErrorKind::image, "image data too large");
  char const* format = format_of(encoded);
  if (format == nullptr) return fail(ErrorKind::image, "unsupported image format");
  auto cannot = [format](std::string const& why) {
    return fail(ErrorKind::image, "cannot decode " + std::string(format) + ": " + why);
  };
  if (!offsets_fit(format, encoded)) return cannot("truncated data");
  GError* error = nullptr;
  GObjectPtr<GdkPixbufLoader> loader = adopt(gdk_pixbuf_loader_new_with_type(format, &error));
  if (loader == nullptr) return cannot(from_gerror(ErrorKind::image, error).message);
  SizeCheck check;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &check);
  // In slices, so that a size found too large stops the work early.
  constexpr std::size_t slice = 64 * 1024;
  bool written = true;
  for (std::size_t at = 0; at < encoded.size() && written && !check.too_large; at += slice) {
    std::size_t n = std::min(slice, encoded.size() - at);
    written = gdk_pixbuf_loader_write(loader.get(), encoded.data() + at, n, &error) != FALSE;
  }
  // A loader is closed even after a failed write; only the first failure is kept.
  bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr) != FALSE;
  GErrorPtr failure(error);
  if (check.too_large) return std::unexpected(too_large());
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!written || !closed || pixbuf == nullptr) {
    return cannot(failure ? from_gerror(ErrorKind::image, failure.release()).message : "no image in the data");
  }
  return to_rgba(pixbuf);
}

Result<std::vector<std::uint8_t>> read_image_file(std::string const& path) {
  auto failed = [&path](std::string_view what, int code) {
    return fail(ErrorKind::io, std::string(what) + " " + path + ": " + std::strerror(code));
  };
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) return failed("cannot open", errno);
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return failed("cannot read", errno);
  if (!S_ISREG(info.st_mode)) return fail(ErrorKind::io, "not a regular file: " + path);
  if (static_cast<std::uint64_t>(info.st_size) > max_encoded_image_bytes) {
    return fail(ErrorKind::image, "image data too large");
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(file.fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("cannot read", errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

void add_image_commands(bridge::CommandGroup& group, OffLoop off_loop) {
  auto commands = std::make_shared<ImageCommands>(ImageCommands{std::move(off_loop)});
  group.add("new", [](bridge::CallContext& call) -> Result<json> {
    ORV_TRY(auto image, decode_new_image(call));
    return call.app.resources.add(std::string(call.webview_label), std::move(image));
  });
  group.add_async("from_bytes", [commands](bridge::CallContext& call, bridge::Completion done) {
    start_decode(commands, call, bytes_field(call, "bytes", max_encoded_image_bytes), std::move(done));
  });
  group.add_async("from_path", [commands](bridge::CallContext& call, bridge::Completion done) {
    start_decode(commands, call, path_arg(call), std::move(done));
  });
  group.add_async("rgba", [commands](bridge::CallContext& call, bridge::Completion done) {
    auto image = image_arg(call);
    if (!image) return done(std::unexpected(std::move(image).error()));
    // Images are never changed once made, so the worker may read the
    // pixels while the page closes the resource: the pointer keeps them.
    run_off_loop<std::string>(
        *commands, [image = *std::move(image)]() -> Result<std::string> { return bytes_as_json(image->rgba()); },
        [done](Result<std::string> text) {
          if (!text) return done(std::unexpected(std::move(text).error()));
          done.with_json_text(*std::move(text));
        });
  });
  group.add("size", [](bridge::CallContext& call) -> Result<json> {
    ORV_TRY(auto image, image_arg(call));
    return json{{"width", image->width()}, {"height", image->height()}};
  });
}

void add_image_commands(bridge::CommandGroup& group) { add_image_commands(group, off_loop_in_pool); }

}  // namespace shell::groups
