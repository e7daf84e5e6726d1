#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "json.hpp"
#include "result.hpp"

namespace bramm {

class AppHandle;
class TaskRuntime;

// A raw byte payload, which the page never sends but the transport can carry.
struct BytesPayload {
    std::vector<unsigned char> bytes;
};

// One call as the shell hands it over: answered exactly once through `respond`, with the value
// as compact JSON text or with the error text.
struct Call {
    std::string name;
    std::variant<json::Value, BytesPayload> payload = json::Value::object();
    std::shared_ptr<AppHandle> app;
    std::function<void(Result<std::string>)> respond;
};

// True when the name is one of the 24 commands (the call is or will be answered); false leaves
// the call untouched and the shell answers "Command {name} not found".
bool invoke_handler(Call call, TaskRuntime& runtime);

// "Command {name} not found".
std::string command_not_found(const std::string& name);

// Runs one call to completion and waits for its answer (tools and tests).
Result<std::string> invoke_and_wait(const std::string& name, json::Value args,
                                    std::shared_ptr<AppHandle> app, TaskRuntime& runtime);

} // namespace bramm
