/*
 * Makes the fixtures the update tests work on: temp folders, a redirected home, Ed25519
 * signatures, property lists and tar archives. The archive path starts in appImage, which puts the
 * text from infoPlistText into a TarBuilder; the builder's calls only queue entries, and bytes()
 * turns them into a pax archive in memory. writeInfoPlist puts the same property list text on disk
 * instead. IsolatedHome changes the environment of the whole process, so it has to outlive
 * whatever reads those variables.
 */
#include "TestSupport.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace UpdateTest {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A file that is missing or can't be opened reads as an empty string, so callers can't tell it
// from an empty file.
std::string readText(const Path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void writeText(const Path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-update-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and the path is only known
    // after the call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, error);
}

IsolatedHome::IsolatedHome() {
    const std::pair<const char*, const char*> variables[] = {{"HOME", "home"},
                                                             {"XDG_CACHE_HOME", "home/.cache"},
                                                             {"XDG_CONFIG_HOME", "home/.config"},
                                                             {"XDG_DATA_HOME", "home/.local/share"},
                                                             {"XDG_STATE_HOME", "home/.local/state"}};
    for (const auto& [name, folder] : variables) {
        const char* old = std::getenv(name);
        // Copied before setenv, which may invalidate the pointer from getenv. An unset variable is
        // kept as nullopt, so that the destructor removes it again rather than leaving it set to
        // an empty value.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        const Path path = folder_.path() / folder;
        std::filesystem::create_directories(path);
        setenv(name, path.c_str(), 1);
    }
}

IsolatedHome::~IsolatedHome() {
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

KeyPair::KeyPair() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
    if (!key_) throw std::runtime_error("no Ed25519 key");
}

KeyPair::~KeyPair() { EVP_PKEY_free(key_); }

std::string KeyPair::publicKey() const {
    std::uint8_t raw[32];
    std::size_t length = sizeof raw;
    // The length goes in as the buffer's capacity and comes back as the bytes written; a raw
    // Ed25519 public key takes all 32.
    EVP_PKEY_get_raw_public_key(key_, raw, &length);
    return base64({raw, length});
}

std::string KeyPair::sign(std::span<const std::uint8_t> bytes) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::uint8_t signature[64];
    std::size_t length = sizeof signature;
    // No digest is named because Ed25519 does its own hashing; it also signs the message in a
    // single call, without update steps.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(context, signature, &length, bytes.data(), bytes.size());
    EVP_MD_CTX_free(context);
    return base64({signature, length});
}

std::string base64(std::span<const std::uint8_t> bytes) {
    // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
    // appends: 32 bytes give 4 * 11 + 1 = 45. The resize below then drops the NUL, leaving 44.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
    unsigned char digest[32];
    EVP_Q_digest(nullptr, "SHA256", nullptr, bytes.data(), bytes.size(), digest, nullptr);
    std::string text;
    for (const unsigned char byte : digest) {
        char pair[3];
        // Padded to two digits, so byte 10 becomes "0a" and the text is always 64 characters long.
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

TarBuilder& TarBuilder::directory(const std::string& name, unsigned mode) {
    entries_.push_back({name, AE_IFDIR, mode, {}, {}});
    return *this;
}

TarBuilder& TarBuilder::file(const std::string& name, std::string_view content, unsigned mode) {
    entries_.push_back({name, AE_IFREG, mode, std::string(content), {}});
    return *this;
}

TarBuilder& TarBuilder::symlink(const std::string& name, const std::string& target) {
    entries_.push_back({name, AE_IFLNK, 0777, {}, target});
    return *this;
}

TarBuilder& TarBuilder::hardlink(const std::string& name, const std::string& target) {
    // A hard link is queued as a regular file without content; only the last flag tells bytes() to
    // write a link.
    entries_.push_back({name, AE_IFREG, 0644, {}, target, true});
    return *this;
}

TarBuilder& TarBuilder::special(const std::string& name, unsigned type) {
    entries_.push_back({name, type, 0644, {}, {}});
    return *this;
}

Bytes TarBuilder::bytes() const {
    Bytes output;
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    // The lambda has to convert to a plain function pointer and so can't capture; the output
    // travels through the client data pointer. Returning the full length tells libarchive that the
    // whole block was taken.
    archive_write_open(
        writer, &output, nullptr,
        [](archive*, void* data, const void* buffer, std::size_t length) -> la_ssize_t {
            auto* out = static_cast<Bytes*>(data);
            const auto* begin = static_cast<const std::uint8_t*>(buffer);
            out->insert(out->end(), begin, begin + length);
            return static_cast<la_ssize_t>(length);
        },
        nullptr);
    for (const Entry& e : entries_) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.mode);
        // A fixed time keeps the archive independent of the clock.
        archive_entry_set_mtime(entry, 1'700'000'000, 0);
        // Tested before the type, since a hard link also carries AE_IFREG.
        if (e.hard)
            archive_entry_set_hardlink(entry, e.link.c_str());
        else if (e.type == AE_IFLNK)
            archive_entry_set_symlink(entry, e.link.c_str());
        // The size belongs to the header, so it must be set before the header is written;
        // libarchive takes no more data than it announces.
        if (e.type == AE_IFREG && !e.hard) archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        archive_write_header(writer, entry);
        if (!e.content.empty()) archive_write_data(writer, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // Closing pushes the remaining blocks and the end-of-archive marker through the callback, so
    // output is complete only after this.
    archive_write_close(writer);
    archive_write_free(writer);
    return output;
}

std::string infoPlistText(const std::optional<std::string>& identifier, const std::optional<std::string>& version,
                          const std::optional<std::string>& team) {
    plist_t dictionary = plist_new_dict();
    const std::pair<const char*, const std::optional<std::string>*> values[] = {
        {"CFBundleIdentifier", &identifier}, {"CFBundleShortVersionString", &version}, {"OstrelTeamIdentifier", &team}};
    for (const auto& [key, value] : values) {
        // A nullopt leaves its key out altogether, while an empty string still writes an empty
        // value. The dictionary takes ownership of the new node, so freeing the dictionary frees
        // it too.
        if (*value) plist_dict_set_item(dictionary, key, plist_new_string((*value)->c_str()));
    }
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(dictionary, &xml, &length);
    // Copied by length before libplist's own buffer is released.
    std::string text(xml, length);
    plist_to_xml_free(xml);
    plist_free(dictionary);
    return text;
}

void writeInfoPlist(const Path& bundle, const std::optional<std::string>& identifier,
                    const std::optional<std::string>& version, const std::optional<std::string>& team) {
    writeText(bundle / "Contents" / "Info.plist", infoPlistText(identifier, version, team));
}

// Parents are queued before their children, and the order of the entries is kept in the archive.
// The link target is relative to Resources, so it leads to the program inside the same bundle.
// Mind the parameters: the identifier comes last here but first in infoPlistText, and as all are
// strings the compiler won't notice a mix-up.
TarBuilder appImage(const std::string& version, const std::string& team, const std::string& identifier) {
    TarBuilder image;
    image.directory("Ostrel Bridge.app/")
        .directory("Ostrel Bridge.app/Contents/")
        .file("Ostrel Bridge.app/Contents/Info.plist", infoPlistText(identifier, version, team))
        .directory("Ostrel Bridge.app/Contents/MacOS/")
        .file("Ostrel Bridge.app/Contents/MacOS/Ostrel Bridge", "#!/bin/sh\n", 0755)
        .directory("Ostrel Bridge.app/Contents/Resources/")
        .symlink("Ostrel Bridge.app/Contents/Resources/current", "../MacOS/Ostrel Bridge");
    return image;
}

}  // namespace UpdateTest
