#include "engine_runner.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <system_error>

#include <gio/gio.h>
#include <signal.h>
#include <unistd.h>

#include "helpers.hpp"

// The child process goes through GIO's GSubprocess: it spawns without a shell, keeps every
// descriptor but the three standard ones closed, gives /dev/null as standard input, and its
// asynchronous communicate drains both pipes while it waits for the exit. The deadline is a
// timer on a private main context, so each run is self-contained on its worker thread.

namespace bramm {

namespace {

// Set and not blank after trimming (and valid UTF-8): the value itself, untrimmed.
std::optional<std::string> non_blank_env(const std::string& name) {
    const char* raw = std::getenv(name.c_str());
    if (!raw) return std::nullopt;
    std::string_view value(raw);
    if (!is_valid_utf8(value) || trim_unicode(value).empty()) return std::nullopt;
    return std::string(value);
}

bool names_regular_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec); // follows links
}

// Runs in the child between fork and exec: a session of its own, hence no controlling terminal,
// and a process group that a time-out can kill as a whole.
void start_new_session(gpointer) { ::setsid(); }

template <class T> struct GUnref {
    void operator()(T* p) const { g_object_unref(p); }
};
template <class T> using GPtr = std::unique_ptr<T, GUnref<T>>;

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};

// Makes `ctx` the thread-default context for the lifetime of the guard, so that GIO's
// asynchronous calls of this run dispatch on it.
class ContextScope {
  public:
    ContextScope() : m_ctx(g_main_context_new()) { g_main_context_push_thread_default(m_ctx); }
    ~ContextScope() {
        g_main_context_pop_thread_default(m_ctx);
        g_main_context_unref(m_ctx);
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
    GMainContext* get() const { return m_ctx; }

  private:
    GMainContext* m_ctx;
};

// What the communicate call delivers.
struct Outcome {
    bool done = false;
    GBytes* out = nullptr;
    GBytes* err = nullptr;
    GError* error = nullptr;
    ~Outcome() {
        if (out) g_bytes_unref(out);
        if (err) g_bytes_unref(err);
        if (error) g_error_free(error);
    }
};

void on_communicated(GObject* source, GAsyncResult* result, gpointer data) {
    auto* outcome = static_cast<Outcome*>(data);
    g_subprocess_communicate_finish(G_SUBPROCESS(source), result, &outcome->out, &outcome->err,
                                    &outcome->error);
    outcome->done = true;
}

gboolean on_deadline(gpointer data) {
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

std::string_view bytes_view(GBytes* bytes) {
    if (!bytes) return {};
    gsize size = 0;
    const void* data = g_bytes_get_data(bytes, &size);
    return {static_cast<const char*>(data), size};
}

// Kills the child's process group unless the run finished: on a time-out and on any early
// way out of run_engine alike.
class GroupKiller {
  public:
    explicit GroupKiller(pid_t pid) : m_pid(pid) {}
    ~GroupKiller() { kill_now(); }
    GroupKiller(const GroupKiller&) = delete;
    GroupKiller& operator=(const GroupKiller&) = delete;
    void kill_now() {
        if (m_pid > 0) ::kill(-m_pid, SIGKILL);
        m_pid = 0;
    }
    void release() { m_pid = 0; }

  private:
    pid_t m_pid;
};

std::chrono::nanoseconds effective_timeout(std::optional<std::chrono::nanoseconds> given) {
    if (!given) return engine_default_timeout;
    return std::clamp<std::chrono::nanoseconds>(*given, std::chrono::nanoseconds::zero(),
                                                engine_max_timeout);
}

} // namespace

Result<fs::path> resolve_engine_script(const std::string& override_var,
                                       const std::string& file_name) {
    if (auto value = non_blank_env(override_var)) {
        fs::path path(*value);
        if (names_regular_file(path)) return path;
        return fail(override_var + " points to '" + path_text(path) + "' which is not a file");
    }
    auto data_dir = resolve_data_dir();
    if (!data_dir) return fail(data_dir.error());
    fs::path candidate = *data_dir / "scripts" / file_name;
    if (names_regular_file(candidate)) return candidate;
    return fail("engine script not found at '" + path_text(candidate) +
                "'. Run install.sh to stage the TavrickBRAMM engines into $BRAMM_HOME/scripts/ "
                "(or set " +
                override_var + " to its full path).");
}

Result<std::string> run_engine(const fs::path& script, const std::vector<std::string>& args,
                               std::optional<std::chrono::nanoseconds> timeout) {
    const std::string program = non_blank_env("BRAMM_BASH").value_or("bash");
    const std::string display = path_text(script);
    const auto limit = effective_timeout(timeout);

    std::vector<const char*> argv;
    argv.reserve(args.size() + 3);
    argv.push_back(program.c_str());
    argv.push_back(script.c_str());
    for (const auto& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);

    ContextScope context;
    GPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                      G_SUBPROCESS_FLAGS_STDERR_PIPE)));
    g_subprocess_launcher_set_child_setup(launcher.get(), start_new_session, nullptr, nullptr);

    GError* spawn_error = nullptr;
    GPtr<GSubprocess> child(g_subprocess_launcher_spawnv(launcher.get(), argv.data(),
                                                         &spawn_error));
    if (!child) {
        std::unique_ptr<GError, ErrorFree> owned(spawn_error);
        return fail("failed to spawn bash for " + display + ": " + owned->message);
    }
    const char* identifier = g_subprocess_get_identifier(child.get());
    GroupKiller killer(identifier ? static_cast<pid_t>(std::atol(identifier)) : 0);

    // Milliseconds, rounded up so that a run is never cut before its time.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(limit).count();
    bool timed_out = false;
    GSource* deadline = g_timeout_source_new(static_cast<guint>(ms));
    g_source_set_callback(deadline, on_deadline, &timed_out, nullptr);
    g_source_attach(deadline, context.get());

    Outcome outcome;
    GPtr<GCancellable> cancel(g_cancellable_new());
    g_subprocess_communicate_async(child.get(), nullptr, cancel.get(), on_communicated, &outcome);
    while (!outcome.done && !timed_out) g_main_context_iteration(context.get(), TRUE);
    g_source_destroy(deadline);
    g_source_unref(deadline);

    if (!outcome.done) {
        killer.kill_now();
        g_cancellable_cancel(cancel.get());
        while (!outcome.done) g_main_context_iteration(context.get(), TRUE);
        g_subprocess_wait(child.get(), nullptr, nullptr);
        return fail(display + " timed out after " +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                    "s");
    }
    if (outcome.error) {
        killer.kill_now();
        g_subprocess_wait(child.get(), nullptr, nullptr);
        return fail("failed waiting for bash for " + display + ": " + outcome.error->message);
    }
    GError* wait_error = nullptr;
    if (!g_subprocess_wait(child.get(), nullptr, &wait_error)) {
        std::unique_ptr<GError, ErrorFree> owned(wait_error);
        return fail("failed waiting for bash for " + display + ": " + owned->message);
    }
    killer.release();

    std::string out = to_utf8_lossy(bytes_view(outcome.out));
    std::string code;
    if (g_subprocess_get_if_exited(child.get())) {
        int status = g_subprocess_get_exit_status(child.get());
        if (status == 0) return out;
        code = std::to_string(status);
    } else {
        code = "signal";
    }
    std::string err = to_utf8_lossy(bytes_view(outcome.err));
    std::string_view detail = trim_unicode(err).empty() ? trim_unicode(out) : trim_unicode(err);
    return fail(display + " exited with " + code + " \u2014 " + std::string(detail));
}

void push_optional_flag(std::vector<std::string>& args, std::string_view flag,
                        const std::optional<std::string>& value) {
    if (!value || trim_unicode(*value).empty()) return;
    args.emplace_back(flag);
    args.push_back(*value);
}

bool contains_shell_metachar(std::string_view text) {
    constexpr std::string_view set = "!\"$&();<>`|";
    return std::ranges::any_of(text, [&](char c) { return set.find(c) != std::string_view::npos; });
}

} // namespace bramm
