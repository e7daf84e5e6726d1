#pragma once

#include <string>
#include <vector>

namespace bramm {

// One field of a registered record type.
struct FieldEntry {
    std::string name; // wire name
    std::string description;
    std::string type; // catalogue type term, e.g. "nullable string", "list of HookStatus"
    bool optional = false;
};

// A record type as the catalogue registers it.
struct RecordEntry {
    std::string name;
    std::string description; // always empty
    bool deprecated = false;
    std::vector<FieldEntry> fields;
};

// One command argument: registered (snake_case) name and type.
struct ArgumentEntry {
    std::string name;
    std::string type;
};

// One command of the catalogue.
struct CommandEntry {
    std::string name;
    std::vector<ArgumentEntry> arguments; // the application handle is not listed
    std::string result;                   // the success type; the error type is always string
    std::string error = "string";
    std::string description;              // lines joined by "\n", each non-empty line with one leading space
    bool deprecated = false;
    bool asynchronous = false;
};

// The declared interface between the native side and the page.
struct Catalogue {
    std::vector<CommandEntry> commands;   // the 24, in catalogue order
    std::vector<RecordEntry> records;     // registered on first reference
    bool has_json_value_type = false;     // the free-form JSON value type
    std::vector<std::string> events;      // typed events: none are declared
};

// Builds the catalogue (no input, no failure, nothing written out).
Catalogue build_catalogue();

} // namespace bramm
