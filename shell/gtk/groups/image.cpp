#include "shell/groups/image.hpp"

#include <gio/gio.h>

#include <functional>
#include <memory>

#include "shell/core/glib_ptr.hpp"

namespace shell {
namespace {

// Work off the loop on a worker thread of GLib's pool. Made and ended on the
// main thread; `work` touches only what the job itself holds.
struct OffLoopJob {
  std::function<void()> work;
  std::function<void()> finish;
};

void free_job(gpointer data) { delete static_cast<OffLoopJob*>(data); }

void run_in_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  try {
    static_cast<OffLoopJob*>(data)->work();
  } catch (...) {
    // Nothing may cross into GLib; `finish` still runs and answers.
  }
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
  auto job = std::make_unique<OffLoopJob>(OffLoopJob{std::move(work), std::move(finish)});
  GObjectPtr<GTask> task = adopt(g_task_new(nullptr, nullptr, on_worker_done, nullptr));
  g_task_set_task_data(task.get(), job.release(), free_job);
  // Running holds the task until on_worker_done has been called; our
  // reference goes here.
  g_task_run_in_thread(task.get(), run_in_worker);
}

}  // namespace

void groups::add_image_commands(bridge::CommandGroup& group, App&) { groups::add_image_commands(group, off_loop); }

}  // namespace shell
