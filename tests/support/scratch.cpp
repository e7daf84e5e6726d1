/*
 * Test helpers. EnvGuard sets or unsets a variable and restores its earlier state when destroyed.
 * ScratchHome makes a temporary folder, points BRAMM_HOME at it and unsets CLAUDE_PROJECT for its
 * lifetime. TempDir owns a temporary folder, and InTempCwd works inside one. call runs a command
 * through one shared TaskRuntime and waits for its answer, and call_json and expect_answer build
 * on call.
 */
#include "support/scratch.hpp"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include <gtest/gtest.h>

#include "commands/runtime.hpp"

namespace bramm::test {

EnvGuard::EnvGuard(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
    // The old value is copied before setenv, because the pointer from getenv may not survive the
    // change.
    if (const char* old = std::getenv(m_name.c_str())) m_old = old;
    // nullopt unsets the variable, while an empty string sets it to empty. Tests rely on the
    // difference.
    if (value)
        ::setenv(m_name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

EnvGuard::~EnvGuard() {
    if (m_old)
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

static fs::path make_temp_dir(const char* prefix) {
    // mkdtemp replaces the trailing XXXXXX in place, so the edited buffer becomes the new folder's
    // path.
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return fs::path(pattern);
}

ScratchHome::ScratchHome() : m_dir(make_temp_dir("bramm-home-")) {
    m_home = std::make_unique<EnvGuard>("BRAMM_HOME", m_dir.string());
    m_project = std::make_unique<EnvGuard>("CLAUDE_PROJECT", std::nullopt);
}

ScratchHome::~ScratchHome() {
    std::error_code ec;
    // Owner permissions are restored first, so a test that removed them cannot stop remove_all.
    // Errors go to ec so the destructor never throws.
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_dir, ec);
}

fs::path ScratchHome::write(const std::string& relative, const std::string& bytes) const {
    fs::path p = m_dir / relative;
    // Parent folders are created, so nested relative paths such as "session-env/..." work. trunc
    // makes a rewrite replace the old content.
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    return p;
}

std::string ScratchHome::read(const std::string& relative) const {
    std::ifstream in(m_dir / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TempDir::TempDir() : m_dir(make_temp_dir("bramm-tmp-")) {}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(m_dir, ec);
}

// The saved directory is restored by the destructor, even when the test fails.
InTempCwd::InTempCwd() : m_old(fs::current_path()) { fs::current_path(m_dir.path()); }

InTempCwd::~InTempCwd() { fs::current_path(m_old); }

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TaskRuntime& test_runtime() {
    // One runtime is built on first use and shared by every later call.
    static TaskRuntime runtime(8);
    return runtime;
}

Result<std::string> call(const std::string& name, const std::string& args_json,
                         std::shared_ptr<AppHandle> app) {
    // Without an app, a fresh HeadlessApp is used, so the command cannot touch one that a test is
    // watching.
    if (!app) app = std::make_shared<HeadlessApp>();
    auto args = json::parse(args_json);
    // Malformed test arguments throw instead of returning an error, which keeps mistakes in a test
    // apart from command failures.
    if (!args) throw std::invalid_argument("test arguments are not JSON: " + args.error());
    return invoke_and_wait(name, *args, std::move(app), test_runtime());
}

Result<json::Value> call_json(const std::string& name, const std::string& args_json,
                              std::shared_ptr<AppHandle> app) {
    auto answer = call(name, args_json, std::move(app));
    // A failed command passes its error on. A successful answer that is not JSON throws.
    if (!answer) return fail(answer.error());
    auto value = json::parse(*answer);
    if (!value) throw std::runtime_error("answer is not JSON: " + *answer);
    return *value;
}

void expect_answer(const Result<std::string>& answer, bool ok, const std::string& expected) {
    if (ok) {
        // The streamed message is evaluated only when the assertion fails. So error() is read only
        // for a failed answer, and *answer only for a successful one.
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, expected);
    } else {
        ASSERT_FALSE(answer) << *answer;
        EXPECT_EQ(answer.error(), expected);
    }
}

} // namespace bramm::test
