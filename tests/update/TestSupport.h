#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct evp_pkey_st;

namespace UpdateTest {

using Path = std::filesystem::path;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text);
std::string readText(const Path& path);
void writeText(const Path& path, std::string_view text);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const Path& path() const { return path_; }

private:
    Path path_;
};

// Points HOME and XDG_* at folders of a temp folder for the life of the object.
class IsolatedHome {
public:
    IsolatedHome();
    ~IsolatedHome();
    const Path& root() const { return folder_.path(); }

private:
    TempFolder folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// An Ed25519 key pair made for the test.
class KeyPair {
public:
    KeyPair();
    ~KeyPair();
    KeyPair(const KeyPair&) = delete;
    KeyPair& operator=(const KeyPair&) = delete;
    std::string publicKey() const;                                // Base64 of the 32 raw bytes
    std::string sign(std::span<const std::uint8_t> bytes) const;  // Base64 of the 64-byte signature

private:
    evp_pkey_st* key_ = nullptr;
};

std::string base64(std::span<const std::uint8_t> bytes);
std::string sha256Hex(std::span<const std::uint8_t> bytes);

// A tar archive built entry by entry in memory.
class TarBuilder {
public:
    TarBuilder& directory(const std::string& name, unsigned mode = 0755);
    TarBuilder& file(const std::string& name, std::string_view content, unsigned mode = 0644);
    TarBuilder& symlink(const std::string& name, const std::string& target);
    TarBuilder& hardlink(const std::string& name, const std::string& target);
    TarBuilder& special(const std::string& name, unsigned type);  // AE_IFIFO, AE_IFCHR, …
    Bytes bytes() const;

private:
    struct Entry {
        std::string name;
        unsigned type;
        unsigned mode;
        std::string content;
        std::string link;
        bool hard = false;
    };
    std::vector<Entry> entries_;
};

// Writes Contents/Info.plist of an app bundle (XML). Absent values are left out.
void writeInfoPlist(const Path& bundle, const std::optional<std::string>& identifier,
                    const std::optional<std::string>& version, const std::optional<std::string>& team);

// The same Info.plist as text, for archives.
std::string infoPlistText(const std::optional<std::string>& identifier, const std::optional<std::string>& version,
                          const std::optional<std::string>& team);

// The entries of a well-formed image holding an app of this identity.
TarBuilder appImage(const std::string& version, const std::string& team = "TEAM1234",
                    const std::string& identifier = "app.ostrel.bridge");

}  // namespace UpdateTest
