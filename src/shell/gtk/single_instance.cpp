/*
 * Lets only one instance per identifier and user run, and lets later launches pass their arguments
 * and working directory to it. acquire picks a private folder and opens a lock file there. If the
 * lock is free, this process becomes the primary: it binds a Unix socket readable only by its
 * owner and registers on_connection on the GLib main loop. If the lock is taken, the launch
 * serialises its arguments and working directory as JSON and retries hand_over until the running
 * instance acknowledges or 10 s pass, then exits. On the primary side, on_connection checks the
 * peer's user, reads the message, answers "ok" and passes the parsed fields to the handler.
 */
#include "single_instance.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "commands/helpers.hpp"
#include "commands/json.hpp"
#include "shell/instance_folder.hpp"

namespace bramm {

namespace {

// Heap-allocated by acquire and handed to GLib as the watch's user data; it holds the listening
// socket and the callback for each hand-over.
struct Listener {
    int fd;
    SingleInstance::Handler handler;
};

// The peer of a connected socket must run as the same user.
bool same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the credentials of the peer process. A failed query counts as a different
    // user.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL makes a peer that already closed produce an error here instead of a SIGPIPE
        // that would end the process.
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until EOF, an error, a receive timeout, or until at least `limit` bytes have arrived. The
// last read can overshoot `limit` by less than one 4096-byte buffer.
std::string read_all(int fd, std::size_t limit) {
    std::string data;
    char buffer[4096];
    while (data.size() < limit) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

sockaddr_un socket_address(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copying at most size-1 bytes into the zeroed struct keeps sun_path NUL-terminated; a longer
    // path is cut short.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    return addr;
}

gboolean on_connection(int fd, GIOCondition, gpointer data) {
    auto* listener = static_cast<Listener*>(data);
    int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return G_SOURCE_CONTINUE;
    // Each recv on this client waits at most 2 s, so a client that never finishes cannot hold the
    // main loop for long.
    timeval timeout{2, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (!same_user(client)) {
        ::close(client);
        return G_SOURCE_CONTINUE;
    }
    std::string text = read_all(client, 1 << 20);
    // The acknowledgement goes out before the text is parsed, so a sender is answered even when
    // its message is malformed.
    write_all(client, "ok");
    ::close(client);
    auto message = json::parse(text);
    if (!message || !message->is_object()) return G_SOURCE_CONTINUE;
    std::vector<std::string> args;
    std::string cwd;
    // Non-string entries in "args" are skipped. A missing or non-string "cwd" leaves it empty.
    if (auto it = message->find("args"); it != message->end() && it->is_array())
        for (const auto& a : *it)
            if (a.is_string()) args.push_back(a.get<std::string>());
    if (auto it = message->find("cwd"); it != message->end() && it->is_string())
        cwd = it->get<std::string>();
    listener->handler(std::move(args), std::move(cwd));
    // Returning CONTINUE on every path keeps the socket watched for later launches.
    return G_SOURCE_CONTINUE;
}

// Sends the hand-over to the running instance; true once it acknowledged.
bool hand_over(const std::string& path, const std::string& message) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr = socket_address(path);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && same_user(fd);
    if (ok) {
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // Shutting down the write side gives the listener's read_all its EOF. The reply is read
        // with a 16-byte limit and must be exactly "ok".
        ok = write_all(fd, message) && ::shutdown(fd, SHUT_WR) == 0 && read_all(fd, 16) == "ok";
    }
    ::close(fd);
    return ok;
}

} // namespace

Result<void> SingleInstance::acquire(const std::string& identifier,
                                     const std::vector<std::string>& args, Handler handler) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    InstanceFolder folder = choose_instance_folder(identifier, g_get_tmp_dir(), xdg ? xdg : "");
    for (const auto& refused : folder.refused)
        std::fprintf(stderr, "single instance: not using %s\n", refused.c_str());
    if (folder.path.empty()) {
        // Better a second instance than none: the start goes on without the hand-over.
        std::fprintf(stderr, "single instance: no private folder; not looking for a running "
                             "instance\n");
        return {};
    }
    const std::string base = folder.path + "/" + identifier;
    const std::string lock_path = base + ".lock", socket_path = base + ".sock";

    // O_NOFOLLOW refuses a symbolic link planted at the lock path. A newly created file gets mode
    // 0600.
    int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return fail(lock_path + ": " + describe_errno(errno));
    struct stat st{};
    if (::fstat(lock, &st) != 0 || st.st_uid != ::getuid())
        return fail(lock_path + ": the lock file belongs to another user");

    // LOCK_NB makes a lock held by another process fail at once instead of waiting.
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        // Another instance runs: hand over and end with status 0, opening no window.
        json::Value message = {{"args", args}, {"cwd", std::filesystem::current_path().string()}};
        // The replace handler substitutes invalid UTF-8 in an argument instead of making dump
        // throw.
        std::string text = message.dump(-1, ' ', false, json::Value::error_handler_t::replace);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Retries every 50 ms for up to 10 s.
        while (!hand_over(socket_path, text) && std::chrono::steady_clock::now() < deadline) {
            // The first instance may still be starting: wait for its socket.
            if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
                // It ended meanwhile: this launch becomes the running instance.
                goto primary;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // This is reached both after an acknowledged hand-over and when the deadline passes. _Exit
        // skips destructors and atexit handlers.
        std::_Exit(0);
    }

primary:
    ::unlink(socket_path.c_str());
    // SOCK_NONBLOCK keeps accept4 from blocking the main loop if a queued connection has vanished
    // by the time it runs.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail("single instance: " + describe_errno(errno));
    sockaddr_un addr = socket_address(socket_path);
    // With mask 0177 the socket file is created as 0777 & ~0177 = 0600, so only the owner can
    // connect. The old mask is restored right after bind.
    mode_t old_mask = ::umask(0177);
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old_mask);
    if (bound != 0 || ::listen(fd, 8) != 0)
        return fail("single instance: " + socket_path + ": " + describe_errno(errno));
    // The lock descriptor stays open (and locked) until the process ends.
    auto* listener = new Listener{fd, std::move(handler)};
    // GLib calls on_connection from the main loop whenever the socket is readable.
    g_unix_fd_add(fd, G_IO_IN, on_connection, listener);
    return {};
}

} // namespace bramm
