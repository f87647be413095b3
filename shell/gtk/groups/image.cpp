
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <span>
#include <variant>

#include "shell/bridge/args.hpp"
#include "shell/groups/image.hpp"
#include "shell/gtk/app_internal.hpp"

namespace shell {
namespace {

using nlohmann::json;
using groups::Image;

// What the handlers share; decoding tasks hold it weakly, so a task that
// finishes after the application has gone touches nothing.
struct ImageGroup {
  bridge::AppState* state;
};

// Work off the loop: `work` runs on a worker thread of GLib's pool, then
// `finish` on the main thread. Made and ended on the main thread; `work`
// touches only what the job itself holds.
struct OffLoopJob {
  std::function<void()> work;
  std::function<void()> finish;
};

void free_job(gpointer data) { delete static_cast<OffLoopJob*>(data); }

void run_in_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<OffLoopJob*>(data);
  job->work();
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

void off_loop(std::function<void()> work, std::function<void()> finish) {
  GTask* task = g_task_new(nullptr, nullptr, on_worker_done, nullptr);
  g_task_set_task_data(task, new OffLoopJob{std::move(work), std::move(finish)}, free_job);
  g_task_run_in_thread(task, run_in_worker);
  g_object_unref(task);
}

using Input = std::variant<std::vector<std::uint8_t>, std::string>;  // bytes, or a file's path

void start_decode(std::shared_ptr<ImageGroup> const& group, bridge::CallContext& call, Input input,
                  bridge::Completion done) {
  auto result = std::make_shared<Result<std::shared_ptr<Image>>>(fail(ErrorKind::image, "not decoded"));
  auto work = [result, input = std::move(input)]() {
    try {
      if (auto const* path = std::get_if<std::string>(&input)) {
        auto bytes = groups::read_image_file(*path);
        *result = bytes ? groups::decode_image(*bytes) : std::unexpected(bytes.error());
      } else {
        *result = groups::decode_image(std::get<std::vector<std::uint8_t>>(input));
      }
    } catch (...) {
      *result = fail(ErrorKind::image, "internal error");
    }
  };
  auto finish = [weak = std::weak_ptr<ImageGroup>(group), result, webview = std::string(call.webview_label),
                 document = call.app.document(call.webview_label), done]() {
    auto alive = weak.lock();
    if (!alive) return;
    bridge::AppState& state = *alive->state;
    // The page that asked went meanwhile: its image must not outlive it.
    if (state.document(webview) != document) return done(fail(ErrorKind::image, "the page that asked is gone"));
    if (!*result) return done(std::unexpected(result->error()));
    done(json(state.resources.add(webview, std::move(**result))));
  };
  off_loop(std::move(work), std::move(finish));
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

Result<std::shared_ptr<Image>> image_arg(bridge::CallContext& call, std::string_view command) {
  auto rid = bridge::id_field(call.args, command, "rid");
  if (!rid) return std::unexpected(rid.error());
  return call.app.resources.get<Image>(call.webview_label, *rid);
}

void add_image_commands(bridge::CommandGroup& image, std::shared_ptr<ImageGroup> const& group) {
  image.add("new", [](bridge::CallContext& call) -> Result<json> {
    auto decoded = groups::decode_new_image(call.args);
    if (!decoded) return std::unexpected(decoded.error());
    return call.app.resources.add(std::string(call.webview_label), std::move(*decoded));
  });
  image.add_async("from_bytes", [group](bridge::CallContext& call, bridge::Completion done) {
    auto bytes = groups::bytes_field(call.args, "from_bytes", "bytes", groups::max_encoded_image_bytes);
    if (!bytes) return done(std::unexpected(bytes.error()));
    start_decode(group, call, std::move(*bytes), std::move(done));
  });
  image.add_async("from_path", [group](bridge::CallContext& call, bridge::Completion done) {
    auto path = bridge::string_field(call.args, "from_path", "path");
    if (!path) return done(std::unexpected(path.error()));
    if (path->empty() || path->find('\0') != std::string::npos) {
      return done(bridge::invalid_arg("from_path", "path", "a file path"));
    }
    start_decode(group, call, std::move(*path), std::move(done));
  });
  image.add_async("rgba", [](bridge::CallContext& call, bridge::Completion done) {
    auto img = image_arg(call, "rgba");
    if (!img) return done(std::unexpected(img.error()));
    // Images are never changed once made, so the worker may read the
    // pixels while the page closes the resource: the pointer keeps them.
    auto text = std::make_shared<std::string>();
    off_loop([image = *img, text]() { *text = bytes_as_json(image->rgba()); },
             [text, done]() { done.with_json_text(std::move(*text)); });
  });
  image.add("size", [](bridge::CallContext& call) -> Result<json> {
    auto img = image_arg(call, "size");
    if (!img) return std::unexpected(img.error());
    return json{{"width", (*img)->width()}, {"height", (*img)->height()}};
  });
}

}  // namespace

void groups::add_image_commands(bridge::CommandGroup& group, App& app) {
  add_image_commands(group, std::make_shared<ImageGroup>(ImageGroup{&app.bridge().state()}));
}

}  // namespace shell
