#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bramm {

// One compressed file of the embedded front end; the key is its path, beginning with "/".
struct AssetEntry {
    std::string_view key;
    std::span<const std::uint8_t> brotli;
};

// Serves the embedded front end: keys to decompressed bytes, and the policy hashes.
class AssetProvider {
  public:
    AssetProvider() = default;
    AssetProvider(std::span<const AssetEntry> entries, std::vector<std::string> global_hashes)
        : m_entries(entries), m_global_hashes(std::move(global_hashes)) {}

    bool contains(std::string_view key) const;
    // The decompressed bytes of one key, or nothing (also when the stored bytes are corrupt).
    std::optional<std::string> get(std::string_view key) const;
    const std::vector<std::string>& global_hashes() const { return m_global_hashes; }
    // The hashes of one HTML page's own scripts (none for ours).
    std::vector<std::string> page_hashes(std::string_view key) const;
    std::span<const AssetEntry> entries() const { return m_entries; }

    // The key that answers a request path: the path without query and fragment and without a
    // trailing "/", empty meaning "index.html"; then tried unchanged, with ".html", with
    // "/index.html", and finally "/index.html" itself.
    std::string resolve(std::string_view request_path) const;

  private:
    std::span<const AssetEntry> m_entries;
    std::vector<std::string> m_global_hashes;
};

// The content type of a served file, from its extension and, failing that, its first bytes.
std::string content_type(std::string_view key, std::string_view bytes);

// The policy of an HTML page with the shell's additions to its script directive: the origin,
// one nonce per injected script, the global hashes and the page's own hashes.
std::string complete_csp(std::string_view policy, std::string_view origin,
                         const std::vector<std::string>& nonces,
                         const std::vector<std::string>& hashes);

} // namespace bramm
