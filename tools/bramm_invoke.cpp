// bramm-invoke NAME [ARGS-JSON]: runs one command through the bridge's dispatcher, with an
// in-memory application handle, and prints the answer. Exit 0 with the value as compact JSON,
// exit 1 with the error text as it stands.

#include <cstdio>
#include <iostream>
#include <memory>

#include "commands/dispatcher.hpp"
#include "commands/runtime.hpp"
#include "shell/headless/headless_app.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: bramm-invoke NAME [ARGS-JSON]\n";
        return 2;
    }
    std::string name = argv[1];
    auto args = bramm::json::parse(argc == 3 ? argv[2] : "{}");
    if (!args) {
        std::cerr << "bramm-invoke: ARGS-JSON is not JSON: " << args.error() << "\n";
        return 2;
    }
    bramm::TaskRuntime runtime;
    auto app = std::make_shared<bramm::HeadlessApp>();
    auto answer = bramm::invoke_and_wait(name, std::move(*args), app, runtime);
    std::cout << (answer ? *answer : answer.error()) << std::endl;
    return answer ? 0 : 1;
}
