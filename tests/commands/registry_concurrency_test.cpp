/*
 * Runs 56 registry commands at once, one thread each, against a scratch home whose projects.json
 * holds one seed project, then checks the answers against the file left behind. Creators
 * (scaffold_project, import_session) reuse ids and sometimes folders, so that exactly one creator
 * per id must succeed and every loser must fail with a duplicate-id or existing-file error.
 * Setters rewrite the seed's description, and readers may either succeed or fail with a parse
 * error. An admission observer on projects_json_mutex records each lock ticket as it is admitted,
 * and the tickets must come out consecutive.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/registry_lock.hpp"
#include "support/scratch.hpp"

using namespace bramm;
using namespace bramm::test;

namespace {

// One slot per call; each thread writes only its own slot, so the vector needs no lock.
struct Outcome {
    std::string command;
    std::string id; // empty for readers
    Result<std::string> answer;
};

TEST(RegistryConcurrency, CreatorsSettersAndReadersTogether) {
    ScratchHome home;
    TempDir work;
    home.write("projects.json",
               R"({"projects":[{"id":"seed","name":"S"}],"defaults":{"newProjectBase":"/b","templatePath":"/t"}})");

    std::mutex admitted_mutex;
    std::vector<std::uint64_t> admitted;
    // The observer runs on the calling threads, hence the mutex. It captures locals by reference,
    // so it is cleared after the join, before those locals go out of scope.
    projects_json_mutex().set_admission_observer([&](std::uint64_t ticket) {
        std::lock_guard lk(admitted_mutex);
        admitted.push_back(ticket);
    });

    // Calls as the page would send them: several creators per id, some into the same folder.
    std::vector<std::pair<std::string, std::string>> calls; // command, args
    std::vector<std::string> ids;
    // Appends to calls and ids together, so ids[k] belongs to calls[k] for every k below creators.
    auto creator = [&](const std::string& command, const std::string& id, const std::string& folder) {
        const std::string dir = (work.path() / folder).string();
        json::Value a = {{"name", "N " + id}, {"id", id}, {"directory", dir}, {"description", "d"}};
        calls.emplace_back(command, json::write_compact(a));
        ids.push_back(id);
    };
    for (int i = 0; i < 16; ++i) creator("scaffold_project", "s" + std::to_string(i), "s" + std::to_string(i));
    // Repeats ids s0 to s5 and their folders, so each second creator may lose either at the id
    // check or at the existing files.
    for (int i = 0; i < 6; ++i) creator("scaffold_project", "s" + std::to_string(i), "s" + std::to_string(i)); // same folder
    for (int i = 0; i < 12; ++i) creator("import_session", "i" + std::to_string(i), "i" + std::to_string(i));
    // Repeats ids i0 to i3 into new folders, so only the duplicate-id check can refuse these.
    for (int i = 0; i < 4; ++i) creator("import_session", "i" + std::to_string(i), "i-again" + std::to_string(i));
    creator("scaffold_project", "both", "both-s");
    // The same id through both commands: one of the two must be refused.
    creator("import_session", "both", "both-i");
    // 16 + 6 + 12 + 4 + 2 = 40 creators; the loop below adds 16 more calls, 56 in all.
    const std::size_t creators = calls.size();
    for (int i = 0; i < 8; ++i) {
        calls.emplace_back("update_project_setting",
                           R"({"id":"seed","key":"description","value":"round )" + std::to_string(i) + "\"}");
        calls.emplace_back("get_projects", "{}");
    }

    std::vector<Outcome> outcomes(calls.size());
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < calls.size(); ++k)
        threads.emplace_back([&, k] {
            // Setters and readers sit past index creators and get an empty id.
            outcomes[k] = {calls[k].first, k < creators ? ids[k] : "", call(calls[k].first, calls[k].second)};
        });
    for (auto& t : threads) t.join();
    projects_json_mutex().set_admission_observer(nullptr);

    auto doc = json::parse(home.read("projects.json"));
    ASSERT_TRUE(doc) << doc.error();
    std::map<std::string, int> listed;
    // Counts how often each id appears, so that a double registration shows up as a count of 2.
    for (const auto& entry : (*doc)["projects"]) listed[entry["id"].get<std::string>()]++;

    std::map<std::string, int> successes;
    int refused_duplicates = 0, readers_ok = 0, readers_mid_write = 0, setters_ok = 0;
    for (const auto& o : outcomes) {
        if (o.command == "get_projects") {
            if (o.answer) ++readers_ok;
            else {
                ++readers_mid_write;
                EXPECT_TRUE(o.answer.error().starts_with("get_projects: failed to parse projects.json: "))
                    << o.answer.error();
            }
        } else if (o.command == "update_project_setting") {
            ASSERT_TRUE(o.answer) << o.answer.error();
            ++setters_ok;
        } else if (o.answer) {
            ++successes[o.id];
        } else {
            // Same-id creators lose at the early check or under the lock; nothing else may fail.
            bool duplicate = o.answer.error() == o.command + ": project with ID '" + o.id + "' already exists";
            bool same_folder = o.answer.error().starts_with(o.command + ": refusing to overwrite existing file");
            EXPECT_TRUE(duplicate || same_folder) << o.answer.error();
            ++refused_duplicates;
        }
    }
    std::set<std::string> distinct(ids.begin(), ids.end());
    // 16 s-ids + 12 i-ids + "both" = 29 distinct ids, plus the seed gives 30 entries.
    EXPECT_EQ(listed.size(), distinct.size() + 1); // the seed entry too
    for (const auto& [id, n] : listed) EXPECT_EQ(n, 1) << id;
    for (const auto& id : distinct) {
        EXPECT_EQ(successes[id], 1) << id;
        EXPECT_EQ(listed.count(id), 1u) << id << " reported but not listed";
    }
    EXPECT_EQ(setters_ok, 8);
    // Expects the seed to stay the first entry and to hold one of the setters' descriptions.
    EXPECT_TRUE((*doc)["projects"][0]["description"].get<std::string>().starts_with("round "));

    // Tickets are handed out in asking order, so admissions must be 0, 1, 2, ... relative to the first.
    ASSERT_FALSE(admitted.empty());
    bool in_order = true;
    // Each admitted ticket must be exactly one more than the one before it.
    for (std::size_t k = 1; k < admitted.size(); ++k) in_order = in_order && admitted[k] == admitted[k - 1] + 1;
    EXPECT_TRUE(in_order);

    std::cout << "[ concurrency ] " << calls.size() << " calls (" << creators << " scaffold/import over "
              << distinct.size() << " ids, 8 setters, 8 readers): " << distinct.size() << " registered once each, "
              << refused_duplicates << " same-id creators refused, readers " << readers_ok << " whole / "
              << readers_mid_write << " mid-write, " << admitted.size() << " lock admissions "
              << (in_order ? "in arrival order" : "OUT OF ORDER") << "\n";
}

} // namespace
