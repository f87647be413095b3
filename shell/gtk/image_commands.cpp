/*
 * Adds the image commands, the resources group's close command and the path commands to groups
 * that already exist in the bridge registry. The synchronous commands read or store images
 * directly in the calling web view's resource table. from_bytes and from_path instead build a
 * DecodeJob, run it on a GTask worker thread, and finish on the main thread in on_decoded, which
 * stores the image as a resource of the web view that asked. Each job records its web view's
 * document number at the start, and the result is refused if that number has changed by the time
 * decoding ends.
 */
#include "shell/gtk/image_commands.hpp"

#include <gio/gio.h>

#include <memory>
#include <variant>

#include "shell/groups/args.hpp"
#include "shell/groups/image.hpp"
#include "shell/groups/path_commands.hpp"
#include "shell/gtk/app_internal.hpp"

namespace shell {
namespace {

using nlohmann::json;
using groups::Image;

// What the handlers share; decoding tasks hold it weakly, so a task that
// finishes after the application has gone touches nothing.
struct ImageGroup {
  // Points into the bridge of the App given to register_image_commands; it is only reached after
  // the weak pointer in on_decoded has been locked.
  bridge::AppState* state;
};

// One decoding off the loop. Made and ended on the main thread; the worker
// only reads `input` and writes `result`.
struct DecodeJob {
  std::weak_ptr<ImageGroup> group;
  std::string webview_label;
  // The asking web view's document number when the job started; on_decoded compares it with the
  // current one to tell whether the page was replaced meanwhile.
  std::uint64_t document = 0;
  std::variant<std::vector<std::uint8_t>, std::string> input;  // bytes, or a file's path
  // Holds an error until the worker assigns the outcome of reading and decoding.
  Result<std::shared_ptr<Image>> result = fail("Image", "not decoded");
  // Answers the call on the main thread; if the group has gone, or on_decoded throws, it is never
  // called and the call stays unanswered.
  bridge::Completion done;
};

// Destroy function for the task data: the job is deleted when the GTask is freed, after on_decoded
// has read it.
void free_job(gpointer data) { delete static_cast<DecodeJob*>(data); }

// Runs on a GLib worker thread. A path is first read into bytes, and a read error is passed on
// unchanged, so decode_image only ever sees bytes. Any exception becomes an internal error, so
// nothing is thrown out of the thread function.
void decode_in_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<DecodeJob*>(data);
  try {
    if (auto* path = std::get_if<std::string>(&job->input)) {
      auto bytes = groups::read_image_file(*path);
      job->result = bytes ? groups::decode_image(*bytes) : std::unexpected(bytes.error());
    } else {
      job->result = groups::decode_image(std::get<std::vector<std::uint8_t>>(job->input));
    }
  } catch (...) {
    job->result = fail("Image", "internal error");
  }
  // The boolean only marks completion; the outcome travels in the job, which on_decoded takes from
  // the task data.
  g_task_return_boolean(task, TRUE);
}

// Back on the main thread.
void on_decoded(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<DecodeJob*>(g_task_get_task_data(G_TASK(result)));
  try {
    // The group goes once every handler lambda that captured it has been destroyed; the job is
    // then freed without answering.
    auto group = job->group.lock();
    if (!group) return;
    bridge::AppState& state = *group->state;
    // The page that asked went meanwhile: its image must not outlive it.
    if (state.document(job->webview_label) != job->document) {
      job->done(fail("Image", "the page that asked is gone"));
      return;
    }
    if (!job->result) {
      job->done(std::unexpected(job->result.error()));
      return;
    }
    // The resource table takes ownership of the image under the asking web view's label, and the
    // id it returns becomes the JSON answer.
    job->done(json(state.resources.add(job->webview_label, std::move(*job->result))));
  } catch (...) {
    // Nothing may cross into GLib; the call is left unanswered.
  }
}

// The label and document number are read here on the main thread, before the worker starts; the
// worker never touches the call.
void start_decode(std::shared_ptr<ImageGroup> const& group, bridge::CallContext& call,
                  std::variant<std::vector<std::uint8_t>, std::string> input, bridge::Completion done) {
  auto* job = new DecodeJob{group, std::string(call.webview_label), call.app.document(call.webview_label),
                            std::move(input), fail("Image", "not decoded"), std::move(done)};
  GTask* task = g_task_new(nullptr, nullptr, on_decoded, nullptr);
  g_task_set_task_data(task, job, free_job);
  g_task_run_in_thread(task, decode_in_worker);
  // Dropping this reference is fine, because g_task_run_in_thread keeps its own until the callback
  // has run.
  g_object_unref(task);
}

// Reads the rid argument and looks the image up only among the calling web view's resources, so an
// id taken from another web view is not found.
Result<std::shared_ptr<Image>> image_arg(bridge::CallContext& call, std::string_view command) {
  auto rid = groups::id_field(call.args, command, "rid");
  if (!rid) return std::unexpected(rid.error());
  return call.app.resources.get<Image>(call.webview_label, *rid);
}

void add_image_commands(bridge::CommandGroup& image, std::shared_ptr<ImageGroup> const& group) {
  image.add("new", [](bridge::CallContext& call) -> Result<json> {
    // Raw RGBA is checked and stored at once on the main thread, unlike the encoded forms below,
    // which are decoded off the loop.
    auto decoded = groups::decode_new_image(call.args);
    if (!decoded) return std::unexpected(decoded.error());
    return call.app.resources.add(std::string(call.webview_label), std::move(*decoded));
  });
  image.add_async("from_bytes", [group](bridge::CallContext& call, bridge::Completion done) {
    // The byte count is capped at max_encoded_image_bytes before any work is queued.
    auto bytes = groups::bytes_field(call.args, "from_bytes", "bytes", groups::max_encoded_image_bytes);
    if (!bytes) return done(std::unexpected(bytes.error()));
    start_decode(group, call, std::move(*bytes), std::move(done));
  });
  image.add_async("from_path", [group](bridge::CallContext& call, bridge::Completion done) {
    auto path = groups::string_field(call.args, "from_path", "path");
    if (!path) return done(std::unexpected(path.error()));
    // An empty path, or one holding a NUL, is refused here, before a worker thread is started.
    if (path->empty() || path->find('\0') != std::string::npos) {
      return done(groups::invalid_arg("from_path", "path", "a file path"));
    }
    start_decode(group, call, std::move(*path), std::move(done));
  });
  image.add("rgba", [](bridge::CallContext& call) -> Result<json> {
    auto img = image_arg(call, "rgba");
    if (!img) return std::unexpected(img.error());
    // Copies the pixels into a vector, so the JSON answer is an array with one number per byte.
    auto bytes = (*img)->rgba();
    return json(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  });
  image.add("size", [](bridge::CallContext& call) -> Result<json> {
    auto img = image_arg(call, "size");
    if (!img) return std::unexpected(img.error());
    return json{{"width", (*img)->width()}, {"height", (*img)->height()}};
  });
}

void add_resources_commands(bridge::CommandGroup& group) {
  group.add("close", [](bridge::CallContext& call) -> Result<json> {
    auto rid = groups::id_field(call.args, "close", "rid");
    if (!rid) return std::unexpected(rid.error());
    // Closing goes through the shared resource table, so any kind of resource can be closed,
    // limited to the caller's web view.
    auto closed = call.app.resources.close(call.webview_label, *rid);
    if (!closed) return std::unexpected(closed.error());
    return json(nullptr);
  });
}

}  // namespace

// Each group is filled only if the registry already has it; a missing group is skipped without an
// error.
void register_image_commands(App& app) {
  auto& registry = app.bridge().registry();
  auto group = std::make_shared<ImageGroup>(ImageGroup{&app.bridge().state()});
  if (bridge::CommandGroup* image = registry.find("image")) add_image_commands(*image, group);
  if (bridge::CommandGroup* resources = registry.find("resources")) add_resources_commands(*resources);
  // The path group needs nothing of the application but its identifier.
  if (bridge::CommandGroup* path = registry.find("path")) groups::add_path_commands(*path);
}

}  // namespace shell
