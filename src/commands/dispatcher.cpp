/*
 * Routes a named call from the shell to one of 24 command bodies through a fixed table. Each entry
 * pairs a wire name with an in-place flag and a function that reads the arguments through Args and
 * turns the command's Result into ordered JSON through wire. invoke_handler finds the entry by
 * name and either runs it on the calling thread or moves the call into a task on the TaskRuntime.
 * run_and_answer then writes the value as compact JSON text, or turns an error or exception into
 * error text, and passes it to respond. invoke_and_wait wraps this in a promise so a caller can
 * block until the answer arrives.
 */
#include "dispatcher.hpp"

#include <array>
#include <future>
#include <string_view>

#include "commands.hpp"
#include "runtime.hpp"

namespace bramm {

namespace {

// Argument readers: each takes the command name, the wire key and the call, and gives the value
// or the argument error text.
class Args {
  public:
    // Holds only a reference to the call, so an Args must not outlive it; each table body builds
    // one on its own stack for the length of the body.
    Args(const Call& call) : m_call(call) {}

    Result<std::string> text(std::string_view key) const {
        // A required key whose value is JSON null fails here as a type mismatch, because null is
        // not a string.
        auto v = lookup(key, true);
        if (!v) return fail(v.error());
        if (!(*v)->is_string()) return fail(mismatch(key, **v, "a string"));
        return (*v)->get<std::string>();
    }

    Result<std::optional<std::string>> optional_text(std::string_view key) const {
        auto v = lookup(key, false);
        if (!v) return fail(v.error());
        // An absent key and an explicit null both read as no value, so {} and {"projectId": null}
        // give the same empty optional.
        if (*v == nullptr || (*v)->is_null()) return std::optional<std::string>{};
        if (!(*v)->is_string()) return fail(mismatch(key, **v, "a string"));
        return std::optional<std::string>((*v)->get<std::string>());
    }

    // A text that becomes a path or a file name: a NUL would end the name early at the system
    // call, so that another, shorter path would be used.
    Result<std::string> path(std::string_view key) const {
        auto v = text(key);
        // The NUL check runs only on a text that was read; an error from text is passed back
        // unchanged.
        if (v && v->find('\0') != std::string::npos) return fail(nul_in_path(key));
        return v;
    }

    Result<std::optional<std::string>> optional_path(std::string_view key) const {
        auto v = optional_text(key);
        // Only a present string is checked; an absent or null value passes through as the empty
        // optional.
        if (v && *v && (*v)->find('\0') != std::string::npos) return fail(nul_in_path(key));
        return v;
    }

    Result<bool> boolean(std::string_view key) const {
        auto v = lookup(key, true);
        if (!v) return fail(v.error());
        if (!(*v)->is_boolean()) return fail(mismatch(key, **v, "a boolean"));
        return (*v)->get<bool>();
    }

    Result<std::uint32_t> u32(std::string_view key) const {
        auto v = lookup(key, true);
        if (!v) return fail(v.error());
        const json::Value& value = **v;
        // Only unsigned integers up to 4294967295 are accepted; 4294967296 is unsigned but too
        // large, so it falls through to the "invalid value" branch below.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xFFFFFFFFull)
            return static_cast<std::uint32_t>(value.get<std::uint64_t>());
        // An integer that is not unsigned is accepted only when it equals zero, as "-0" parses; -5
        // gives "invalid value", and floats, strings and other kinds give "invalid type".
        if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() == 0)
            return 0u;
        if (value.is_number_integer())
            return fail(error(key, "invalid value: " + json::describe(value) + ", expected u32"));
        return fail(mismatch(key, value, "u32"));
    }

    Result<json::Value> any(std::string_view key) const {
        auto v = lookup(key, true);
        if (!v) return fail(v.error());
        // Returns the value whatever its kind, null included; the called command decides what it
        // accepts.
        return **v;
    }

  private:
    std::string error(std::string_view key, const std::string& detail) const {
        return "invalid args `" + std::string(key) + "` for command `" + m_call.name + "`: " + detail;
    }

    std::string nul_in_path(std::string_view key) const {
        return error(key, "a path or file name must not contain a NUL character");
    }

    std::string mismatch(std::string_view key, const json::Value& found, std::string_view expected) const {
        return error(key, "invalid type: " + json::describe(found) + ", expected " + std::string(expected));
    }

    // The value under `key`; nullptr when absent and not required.
    Result<const json::Value*> lookup(std::string_view key, bool required) const {
        // A bytes payload fails for every key, whether it is required or optional.
        if (std::holds_alternative<BytesPayload>(m_call.payload))
            return fail(error(key, "command " + m_call.name + " expected a value for key " +
                                       std::string(key) + " but the IPC call used a bytes payload"));
        const auto& payload = std::get<json::Value>(m_call.payload);
        // A payload that is not an object, such as an array or null, has no keys: a required key
        // then fails as missing and an optional one reads as absent.
        if (payload.is_object()) {
            auto it = payload.find(key);
            if (it != payload.end()) return &*it;
        }
        // The cast gives the Result a pointer type, so an absent optional key is told apart from
        // an error.
        if (!required) return static_cast<const json::Value*>(nullptr);
        return fail(error(key, "command " + m_call.name + " missing required key " + std::string(key)));
    }

    const Call& m_call;
};

using Answer = Result<json::Ordered>;

// An error text moves through unchanged; a value is converted by to_wire into the ordered JSON the
// page receives.
template <class T> Answer wire(Result<T>&& r) {
    if (!r) return fail(std::move(r.error()));
    return to_wire(*r);
}

// Commands that return nothing answer JSON null on success.
inline Answer wire(Result<void>&& r) {
    if (!r) return fail(std::move(r.error()));
    return json::Ordered(nullptr);
}

// Reads the arguments in order and runs the body; the first bad argument ends the call.
#define BRAMM_ARG(var, expr)                                                                       \
    auto var = (expr);                                                                             \
    if (!var) return fail(std::move(var.error()))

// name is compared exactly with Call::name. in_place runs the body on the caller's thread, while
// false sends it to a task. run is a captureless lambda converted to a plain function pointer.
struct Entry {
    std::string_view name;
    bool in_place;
    Answer (*run)(const Call&);
};

// The 24 commands in matching order.
const std::array<Entry, 24> table = {{
    {"get_hook_status", true, [](const Call&) { return wire(get_hook_status()); }},
    {"read_claude_md", true,
     [](const Call& c) -> Answer {
         Args a(c);
         // A NUL is refused by the command itself, in the words of its resolving step.
         BRAMM_ARG(path, a.text("path"));
         return wire(read_claude_md(*path));
     }},
    {"get_memory_fragments", false,
     [](const Call& c) -> Answer {
         Args a(c);
         BRAMM_ARG(dir, a.path("projectDir"));
         return wire(get_memory_fragments(*dir));
     }},
    {"get_turn_count", false, [](const Call&) { return wire(get_turn_count()); }},
    {"read_fragment", false,
     [](const Call& c) -> Answer {
         Args a(c);
         BRAMM_ARG(dir, a.path("projectDir"));
         BRAMM_ARG(path, a.path("fragmentPath"));
         return wire(read_fragment(*dir, *path));
     }},
    {"reset_turn_count", false, [](const Call&) { return wire(reset_turn_count()); }},
    {"force_hook_check", true, [](const Call&) { return wire(force_hook_check()); }},
    {"trigger_documentation", false, [](const Call&) { return wire(trigger_documentation()); }},
    {"toggle_widget", false,
     [](const Call& c) -> Answer {
         Args a(c);
         BRAMM_ARG(label, a.text("label"));
         // Dereferences c.app, so this command and select_project need a call whose app handle is
         // set.
         return wire(toggle_widget(*c.app, *label));
     }},
    {"get_projects", false, [](const Call&) { return wire(get_projects()); }},
    {"select_project", false,
     [](const Call& c) -> Answer {
         Args a(c);
         BRAMM_ARG(id, a.text("id"));
         return wire(select_project(*c.app, *id));
     }},
    {"get_activity_log", true, [](const Call&) { return wire(get_activity_log()); }},
    {"get_session_trend", false, [](const Call&) { return wire(get_session_trend()); }},
    {"launch_claude_session", false,
     [](const Call& c) -> Answer {
         Args a(c);
         BRAMM_ARG(mode, a.text("mode"));
         // projectId may be left out or be null; either way the session is launched with no
         // project.
         BRAMM_ARG(project, a.optional_text("projectId"));
         return wire(launch_claude_session(*mode, *project));
     }},
    {"update_project_setting", false,
     [](const Call& c) -> Answer {
         Args a(c);
         BRAMM_ARG(id, a.text("id"));
         BRAMM_ARG(key, a.text("key"));
         BRAMM_ARG(value, a.any("value"));
         return wire(update_project_setting(*id, *key, *value));
     }},
    {"scaffold_project", false,
     [](const Call& c) -> Answer {
         // Arguments are read in the order listed, and the first failure is the one reported. With
         // both name and id missing, the error names only name.
         Args a(c);
         BRAMM_ARG(name, a.text("name"));
         BRAMM_ARG(id, a.path("id"));
         BRAMM_ARG(directory, a.path("directory"));
         BRAMM_ARG(description, a.text("description"));
         return wire(scaffold_project(*name, *id, *directory, *description));
     }},
    {"scan_claude_sessions", false, [](const Call&) { return wire(scan_claude_sessions()); }},
    {"import_session", false,
     [](const Call& c) -> Answer {
         Args a(c);
         BRAMM_ARG(directory, a.path("directory"));
         BRAMM_ARG(name, a.text("name"));
         BRAMM_ARG(id, a.path("id"));
         BRAMM_ARG(description, a.text("description"));
         return wire(import_session(*directory, *name, *id, *description));
     }},
    {"get_features", true, [](const Call&) { return wire(get_features()); }},
    {"get_retention_setting", true, [](const Call&) { return wire(get_retention_setting()); }},
    // The two writers of shared data files may wait for another process's lock (a few seconds
    // at most): as tasks, so that the window never waits with them.
    {"set_retention_setting", false,
     [](const Call& c) -> Answer {
         Args a(c);
         // Negative numbers and values above 4294967295 are refused here. Zero passes, and
         // set_retention_setting itself then refuses it.
         BRAMM_ARG(days, a.u32("days"));
         return wire(set_retention_setting(*days));
     }},
    {"export_project", false,
     [](const Call& c) -> Answer {
         Args a(c);
         BRAMM_ARG(project, a.path("projectId"));
         BRAMM_ARG(out, a.path("outDir"));
         BRAMM_ARG(sessions, a.boolean("withSessions"));
         return wire(export_project(*project, *out, *sessions));
     }},
    {"import_project", false,
     [](const Call& c) -> Answer {
         Args a(c);
         BRAMM_ARG(archive, a.path("archivePath"));
         BRAMM_ARG(dest, a.path("destDirectory"));
         // Each of the three optional paths may be absent or null independently; only those
         // present are checked for NUL.
         BRAMM_ARG(home, a.optional_path("newHome"));
         BRAMM_ARG(bramm_home, a.optional_path("newBrammHome"));
         BRAMM_ARG(root, a.optional_path("newProjectRoot"));
         return wire(import_project(*archive, *dest, *home, *bramm_home, *root));
     }},
    {"set_retention_configured", false,
     [](const Call& c) -> Answer {
         Args a(c);
         BRAMM_ARG(value, a.boolean("value"));
         return wire(set_retention_configured(*value));
     }},
}};

#undef BRAMM_ARG

// Runs one entry and answers the call exactly once; nothing escapes as an exception.
void run_and_answer(const Entry& entry, const Call& call) {
    // Every path below assigns answer before respond is called, so the default value is never
    // sent.
    Result<std::string> answer;
    try {
        Answer value = entry.run(call);
        if (value)
            answer = json::write_compact(*value);
        else
            answer = fail(std::move(value.error()));
    } catch (const std::exception& e) {
        answer = fail(std::string(entry.name) + ": internal error: " + e.what());
    } catch (...) {
        answer = fail(std::string(entry.name) + ": internal error");
    }
    // A call with no responder still runs its command, but its answer is dropped.
    if (call.respond) call.respond(std::move(answer));
}

} // namespace

std::string command_not_found(const std::string& name) { return "Command " + name + " not found"; }

// The call is taken by value and the table is scanned in order. The names are distinct, so at most
// one entry matches.
bool invoke_handler(Call call, TaskRuntime& runtime) {
    for (const Entry& entry : table) {
        if (entry.name != call.name) continue;
        if (entry.in_place) {
            // In place, respond has already been called by the time invoke_handler returns true.
            run_and_answer(entry, call);
        } else {
            // entry refers into the namespace-level table, which lives as long as the program, so
            // the task can keep that reference. The call, with its responder, is moved into the
            // task and owned there.
            runtime.spawn([&entry, call = std::move(call)] { run_and_answer(entry, call); });
        }
        return true;
    }
    // On no match nothing is run and respond is never called; the caller must answer "not found"
    // itself.
    return false;
}

Result<std::string> invoke_and_wait(const std::string& name, json::Value args,
                                    std::shared_ptr<AppHandle> app, TaskRuntime& runtime) {
    // The promise is shared so the respond closure keeps it alive on whatever thread answers.
    // set_value runs once, because each call is answered once.
    auto promise = std::make_shared<std::promise<Result<std::string>>>();
    auto future = promise->get_future();
    Call call;
    call.name = name;
    call.payload = std::move(args);
    call.app = std::move(app);
    call.respond = [promise](Result<std::string> r) { promise->set_value(std::move(r)); };
    // When no handler matches, respond is never called and the future stays unset, so the error is
    // returned without waiting on it.
    if (!invoke_handler(std::move(call), runtime)) return fail(command_not_found(name));
    // Blocks until respond runs. For in-place commands the value is already set, so this returns
    // at once.
    return future.get();
}

} // namespace bramm
