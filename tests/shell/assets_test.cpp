/*
 * Tests AssetProvider, which serves brotli-compressed files by key, along with the free functions
 * content_type and complete_csp. The fixture compresses each text, pairs each key with its
 * compressed bytes as AssetEntry values, and builds the provider from those entries. resolve maps
 * a request path to a stored key, and get returns the decompressed text or nothing.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include "shell/assets.hpp"

using namespace bramm;

namespace {

std::vector<std::uint8_t> compress(const std::string& text) {
    // The buffer is sized to the encoder's worst case plus slack. size goes in as the capacity and
    // comes back as the bytes written, which resize then keeps.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                          text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                          out.data());
    out.resize(size);
    return out;
}

class Assets : public ::testing::Test {
  protected:
    Assets() {
        // Everything is compressed first, and each key is then paired with its compressed bytes by
        // index.
        for (const auto& [key, text] : files) stored.push_back(compress(text));
        for (std::size_t i = 0; i < files.size(); ++i)
            entries.push_back({files[i].first, stored[i]});
        provider = AssetProvider(entries, {});
    }
    std::vector<std::pair<std::string, std::string>> files = {
        {"/index.html", "<!doctype html><div id=root></div>"},
        {"/assets/index-abc.js", std::string(100000, 'x') + "console.log(1)"},
        {"/docs.html", "docs"},
        {"/guide/index.html", "guide"},
        {"/robots.txt", "User-agent: *\nAllow: /\n"},
    };
    std::vector<std::vector<std::uint8_t>> stored;
    std::vector<AssetEntry> entries;
    AssetProvider provider;
};

} // namespace

TEST_F(Assets, DecompressesEachFileWhole) {
    for (const auto& [key, text] : files) EXPECT_EQ(provider.get(key), text) << key;
    // A key that is not stored gives an empty result.
    EXPECT_FALSE(provider.get("/missing.js"));
}

TEST_F(Assets, CorruptStoredBytesGiveNothing) {
    // Five bytes that are not a brotli stream make get return nothing rather than partial text.
    std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5};
    AssetEntry bad[] = {{"/index.html", junk}};
    EXPECT_FALSE(AssetProvider(bad, {}).get("/index.html"));
}

TEST_F(Assets, RequestLookupOrder) {
    struct Case {
        std::string path, key;
    };
    // Query strings and fragments are dropped, and "/docs" gains ".html". "/guide" and "/guide/"
    // both find "/guide/index.html", and a missing leading slash is added. Any other unknown path,
    // even one under /assets, falls back to "/index.html".
    const Case cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/assets/index-abc.js", "/assets/index-abc.js"},
        {"/assets/index-abc.js?v=1", "/assets/index-abc.js"},
        {"/docs", "/docs.html"},
        {"/guide/", "/guide/index.html"},
        {"/guide", "/guide/index.html"},
        {"/#/widget/bramm", "/index.html"},
        {"/?x#/selector", "/index.html"},
        {"/favicon.svg", "/index.html"},
        {"/assets/nothing.js", "/index.html"},
        {"robots.txt", "/robots.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(provider.resolve(c.path), c.key) << "'" << c.path << "'";
}

TEST(ContentType, FromExtensionThenContent) {
    // The type comes from the extension first. Without a known extension the content decides: a
    // PNG signature gives image/png, and anything else gives application/octet-stream.
    EXPECT_EQ(content_type("/index.html", ""), "text/html");
    EXPECT_EQ(content_type("/assets/a.js", ""), "text/javascript");
    EXPECT_EQ(content_type("/assets/a.css", ""), "text/css");
    EXPECT_EQ(content_type("/assets/m.webp", ""), "image/webp");
    EXPECT_EQ(content_type("/favicon.ico", ""), "image/vnd.microsoft.icon");
    EXPECT_EQ(content_type("/placeholder.svg", ""), "image/svg+xml");
    EXPECT_EQ(content_type("/robots.txt", ""), "text/plain");
    EXPECT_EQ(content_type("/blob", "\x89PNG\r\n"), "image/png");
    EXPECT_EQ(content_type("/blob", "zzz"), "application/octet-stream");
}

TEST(Csp, ScriptDirectiveGainsOriginNoncesAndHashes) {
    // With no script-src, one is appended with 'self', the origin, 'nonce-' plus each nonce, and
    // each hash. With an existing script-src, the origin is added inside it and the other
    // directives keep their order.
    EXPECT_EQ(complete_csp("default-src 'self'; style-src 'self' 'unsafe-inline'",
                           "bramm://localhost", {"abc"}, {"'sha256-X'"}),
              "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' "
              "bramm://localhost 'nonce-abc' 'sha256-X'");
    EXPECT_EQ(complete_csp("script-src 'self'; img-src *", "bramm://localhost", {}, {}),
              "script-src 'self' bramm://localhost; img-src *");
}
