#include "main/setup.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace bramm {
std::span<const AssetEntry> embedded_assets(); // generated from the front end's build folder
}

int main() {
    auto shell = bramm::make_gtk_shell();
    bramm::start_app(*shell, bramm::AssetProvider(bramm::embedded_assets(), {}));
}
