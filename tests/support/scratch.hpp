#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "commands/dispatcher.hpp"
#include "commands/json.hpp"
#include "commands/result.hpp"
#include "shell/headless/headless_app.hpp"

namespace bramm::test {

namespace fs = std::filesystem;

// Sets (or unsets) an environment variable for the lifetime of the guard.
class EnvGuard {
  public:
    EnvGuard(std::string name, std::optional<std::string> value);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

  private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A fresh data directory for one test, with BRAMM_HOME pointing at it and CLAUDE_PROJECT unset.
// Removed at the end of the test.
class ScratchHome {
  public:
    ScratchHome();
    ~ScratchHome();

    const fs::path& dir() const { return m_dir; }
    // Writes `bytes` to dir()/relative, creating parent folders.
    fs::path write(const std::string& relative, const std::string& bytes) const;
    // Reads dir()/relative whole.
    std::string read(const std::string& relative) const;

  private:
    fs::path m_dir;
    std::unique_ptr<EnvGuard> m_home;
    std::unique_ptr<EnvGuard> m_project;
};

// A fresh temporary folder (not a data directory), removed at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const fs::path& path() const { return m_dir; }

  private:
    fs::path m_dir;
};

// Runs a test inside a fresh working directory, so relative paths land there.
class InTempCwd {
  public:
    InTempCwd();
    ~InTempCwd();
    const fs::path& path() const { return m_dir.path(); }

  private:
    TempDir m_dir;
    fs::path m_old;
};

// A file's whole content; the empty text when it does not exist or cannot be read.
std::string slurp(const fs::path& path);

// Calls a command through the same dispatcher the webview uses and waits for the answer:
// compact JSON text of the value, or the error text.
Result<std::string> call(const std::string& name, const std::string& args_json = "{}",
                         std::shared_ptr<AppHandle> app = nullptr);

// The same, with the answer parsed back to a generic document.
Result<json::Value> call_json(const std::string& name, const std::string& args_json = "{}",
                              std::shared_ptr<AppHandle> app = nullptr);

// Checks a command's answer: its compact value when `ok`, else its error text, equals `expected`.
void expect_answer(const Result<std::string>& answer, bool ok, const std::string& expected);

// The runtime shared by the test binary.
TaskRuntime& test_runtime();

} // namespace bramm::test
