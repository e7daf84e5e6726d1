/*
 * Table-driven test of choose_instance_folder(identifier, temp folder, runtime folder). It uses
 * <temp>/<identifier>-<uid> and creates it with mode 0700 when missing. Otherwise it falls back to
 * the runtime folder, and it reports each refused candidate as its path plus a reason. make puts
 * each candidate into one Place state, and each Case gives the expected choice and refusals.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "shell/instance_folder.hpp"
#include "support/scratch.hpp"

using namespace bramm;
namespace fs = std::filesystem;

namespace {

const std::string kId = "com.example.instance-test";

// What a place is before the choice; `Absent` leaves it missing.
enum class Place { Absent, Private, Readable, GroupWritable, Open, Link, File, OtherUser };

void make(const fs::path& path, Place place) {
    // An ASSERT inside this lambda returns only from the lambda. The failure is still recorded and
    // make carries on.
    auto folder = [&](mode_t mode) {
        fs::create_directory(path);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
    switch (place) {
    case Place::Absent:
        break;
    case Place::Private:
        folder(0700);
        break;
    case Place::Readable:
        folder(0755);
        break;
    case Place::GroupWritable:
        folder(0770);
        break;
    case Place::Open:
        folder(0777);
        break;
    case Place::Link: {
        // The target is a private folder beside the link, so the link itself is the only thing
        // wrong.
        fs::path target = path.string() + ".target";
        fs::create_directory(target);
        ::chmod(target.c_str(), 0700);
        fs::create_directory_symlink(target, path);
        break;
    }
    case Place::File:
        std::ofstream(path) << "x";
        break;
    case Place::OtherUser:
        folder(0700);
        // Changing the owner to uid and gid 65534 needs root, which is why such cases are skipped
        // otherwise.
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        break;
    }
}

struct Case {
    std::string name;
    Place own;                        // <temp>/<identifier>-<uid>
    bool temp_exists;                 // the temporary folder itself
    Place runtime;                    // XDG_RUNTIME_DIR
    bool runtime_given;               // false: XDG_RUNTIME_DIR unset
    std::string chosen;               // "own", "runtime" or "" (none)
    std::vector<std::string> refused; // "own: why" / "runtime: why"
};

class InstanceFolderChoice : public ::testing::TestWithParam<Case> {};

TEST_P(InstanceFolderChoice, OnlyAPrivateFolderOfThisUserIsUsed) {
    const Case& c = GetParam();
    // Only own is checked here, and the one case with another user's runtime folder also has own
    // as OtherUser, so it is skipped too.
    if (c.own == Place::OtherUser && ::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user can only be made as root";
    test::TempDir scratch;
    const fs::path temp = scratch.path() / "tmp";
    if (c.temp_exists)
        fs::create_directory(temp);
    const fs::path own = temp / (kId + "-" + std::to_string(::getuid()));
    const fs::path runtime = scratch.path() / "run";
    make(own, c.own);
    make(runtime, c.runtime);

    // When runtime_given is false, an empty runtime path is passed.
    InstanceFolder got =
        choose_instance_folder(kId, temp.string(), c.runtime_given ? runtime.string() : "");

    std::string expected_path = c.chosen == "own"       ? own.string()
                                : c.chosen == "runtime" ? runtime.string()
                                                        : "";
    EXPECT_EQ(got.path, expected_path);
    std::vector<std::string> expected_refused;
    for (const auto& r : c.refused)
        expected_refused.push_back(r.starts_with("own: ") ? own.string() + r.substr(3)
                                                          : runtime.string() + r.substr(7));
    EXPECT_EQ(got.refused, expected_refused);
    if (c.chosen == "own" && c.own == Place::Absent) {
        // lstat does not follow links, and the 07777 mask keeps the permission and special bits,
        // which must be exactly 0700.
        struct stat st {};
        ASSERT_EQ(::lstat(own.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << "a created folder is for its owner only";
    }
    // A folder that others may write to is left as it was: nothing is created in it.
    if (c.runtime == Place::Open)
        EXPECT_TRUE(fs::is_empty(runtime));
}

// This is the error text that the chooser reports for a path that does not exist.
const std::string kMissing = "No such file or directory (os error 2)";

// Only write access for others matters: 0755 is kept, while 0770 and 0777 are refused. An unset
// runtime folder is never listed as refused. A given but missing one is, with the missing-file
// text. When the temporary folder is absent, own cannot be created, and a private runtime folder
// is chosen.
INSTANTIATE_TEST_SUITE_P(
    Places, InstanceFolderChoice,
    ::testing::Values(
        // The same folder whatever XDG_RUNTIME_DIR says, created when missing.
        Case{
            "CreatedWhenMissingRuntimeUnset", Place::Absent, true, Place::Absent, false, "own", {}},
        Case{"CreatedWhenMissingRuntimeMissing",
             Place::Absent,
             true,
             Place::Absent,
             true,
             "own",
             {}},
        Case{
            "KeptWithAPrivateRuntimeFolder", Place::Private, true, Place::Private, true, "own", {}},
        Case{"ReadableByOthersIsStillPrivate",
             Place::Readable,
             true,
             Place::Absent,
             false,
             "own",
             {}},
        // A folder that is not this user's alone is passed over for a private runtime folder.
        Case{"OpenToOthers",
             Place::Open,
             true,
             Place::Private,
             true,
             "runtime",
             {"own: others may write to it"}},
        Case{"WritableByTheGroup",
             Place::GroupWritable,
             true,
             Place::Absent,
             false,
             "",
             {"own: others may write to it"}},
        Case{"ALink",
             Place::Link,
             true,
             Place::Open,
             true,
             "",
             {"own: is a symbolic link", "runtime: others may write to it"}},
        Case{"AFile",
             Place::File,
             true,
             Place::Absent,
             true,
             "",
             {"own: is not a folder", "runtime: " + kMissing}},
        Case{"NoTemporaryFolder",
             Place::Absent,
             false,
             Place::Private,
             true,
             "runtime",
             {"own: " + kMissing}},
        Case{"AnotherUsersFolder",
             Place::OtherUser,
             true,
             Place::OtherUser,
             true,
             "",
             {"own: belongs to another user", "runtime: belongs to another user"}}),
    [](const auto& info) { return info.param.name; });

} // namespace
