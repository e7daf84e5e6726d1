/*
 * Serves the embedded front end. resolve maps a request path to a stored key, get finds a key by
 * linear scan and decompresses its Brotli bytes afresh on each call, content_type picks a MIME
 * type by extension and then by leading bytes, and complete_csp adds the shell's sources to a
 * page's script-src.
 */
#include "assets.hpp"

#include <brotli/decode.h>

namespace bramm {

bool AssetProvider::contains(std::string_view key) const {
    for (const auto& e : m_entries)
        if (e.key == key) return true;
    return false;
}

std::optional<std::string> AssetProvider::get(std::string_view key) const {
    for (const auto& e : m_entries) {
        if (e.key != key) continue;
        // A fresh decoder for each call; nothing decompressed is kept.
        BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
        if (!state) return std::nullopt;
        std::string out;
        std::size_t in_left = e.brotli.size();
        const std::uint8_t* in = e.brotli.data();
        BrotliDecoderResult r;
        do {
            char buffer[65536];
            std::size_t out_left = sizeof buffer;
            auto* next_out = reinterpret_cast<std::uint8_t*>(buffer);
            // Each call fills at most 64 KiB; NEEDS_MORE_OUTPUT means the buffer filled and the
            // loop goes on, while truncated input ends it without success and gives nothing.
            r = BrotliDecoderDecompressStream(state, &in_left, &in, &out_left, &next_out, nullptr);
            // Bytes written are the buffer size minus the space left.
            out.append(buffer, sizeof buffer - out_left);
        } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
        BrotliDecoderDestroyInstance(state);
        if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

// Returns no hashes for any key.
std::vector<std::string> AssetProvider::page_hashes(std::string_view) const { return {}; }

std::string AssetProvider::resolve(std::string_view request_path) const {
    std::string_view path = request_path;
    // "/about/?x=1" becomes "/about", then "/about", "/about.html" and "/about/index.html" are
    // tried before "/index.html".
    if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos)
        path = path.substr(0, cut);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string base = path.empty() ? std::string("index.html") : std::string(path);
    // base is never empty here, so front() is defined; an empty path ends as "/index.html".
    if (base.front() != '/') base.insert(base.begin(), '/');
    for (std::string candidate : {base, base + ".html", base + "/index.html"})
        if (contains(candidate)) return candidate;
    return "/index.html";
}

namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

} // namespace

std::string content_type(std::string_view key, std::string_view bytes) {
    struct Kind {
        std::string_view extension, type;
    };
    static constexpr Kind kinds[] = {
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".webp", "image/webp"},
        {".ico", "image/vnd.microsoft.icon"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain"},
        {".wasm", "application/wasm"},
    };
    // Extensions match case-sensitively, first in table order; "logo.PNG" falls through to the
    // byte checks.
    for (const auto& k : kinds)
        if (ends_with(key, k.extension)) return std::string(k.type);
    if (bytes.starts_with("\x89PNG")) return "image/png";
    // A RIFF container counts as WebP only with "WEBP" at offset 8.
    if (bytes.starts_with("RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP")
        return "image/webp";
    if (bytes.starts_with("<!DOCTYPE html") || bytes.starts_with("<html")) return "text/html";
    return "application/octet-stream";
}

std::string complete_csp(std::string_view policy, std::string_view origin,
                         const std::vector<std::string>& nonces,
                         const std::vector<std::string>& hashes) {
    // The additions: the origin, each nonce as 'nonce-…', then each hash as given.
    std::string additions = " " + std::string(origin);
    for (const auto& n : nonces) additions += " 'nonce-" + n + "'";
    for (const auto& h : hashes) additions += " " + h;

    // Split into directives, extend script-src (or start one from default-src).
    std::vector<std::string> directives;
    std::string_view rest = policy;
    // Directives are split at ";", trimmed of spaces only, and empty ones dropped.
    while (!rest.empty()) {
        auto end = rest.find(';');
        std::string_view d = rest.substr(0, end);
        while (!d.empty() && d.front() == ' ') d.remove_prefix(1);
        while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
        if (!d.empty()) directives.emplace_back(d);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    bool found = false;
    std::string default_sources = "'self'";
    for (auto& d : directives) {
        // Matches "script-src" alone or with sources, not "script-src-elem"; every such directive
        // gets the additions.
        if (d.starts_with("script-src ") || d == "script-src") {
            d += additions;
            found = true;
        } else if (d.starts_with("default-src ")) {
            // 12 is the length of "default-src "; the last such directive wins.
            default_sources = d.substr(12);
        }
    }
    // "default-src 'self' data:" with origin O gives "default-src 'self' data:; script-src 'self'
    // data: O"; without default-src the new directive starts from 'self'.
    if (!found) directives.push_back("script-src " + default_sources + additions);
    std::string out;
    for (const auto& d : directives) {
        if (!out.empty()) out += "; ";
        out += d;
    }
    return out;
}

} // namespace bramm
