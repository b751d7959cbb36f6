#pragma once

// File work shared by the installer's plan, backups, apply and restore.

#include "mappings/MappingFile.h"
#include "mappings/MappingInstaller.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace MappingInstaller::Files {

// The project folder's name without its extension: always exactly one path
// component, so it can name a folder beside others and never climb out.
std::string projectName(const std::filesystem::path& project);

// The text an error shows inside the installer's sentences.
std::string errorText(const std::exception& error);

// Throws the filesystem error for errno.
[[noreturn]] void throwErrno(const char* what, const std::filesystem::path& path);

// Writes every byte to the descriptor or throws.
void writeAll(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& path);

// The names of a folder's entries whose extension is exactly ".dat", in
// listing order. Throws InstallerError::unreadable with the folder's path.
std::vector<std::string> datFiles(const std::filesystem::path& folder);

// A ".dat" file's bytes, and which file it was. Throws
// InstallerError::unreadable with its path.
std::vector<std::uint8_t> readDatFile(const std::filesystem::path& file, System::FileIdentity& identity);
// Its first `count` bytes (fewer in a shorter file), with the same checks and errors.
std::vector<std::uint8_t> readDatFileStart(const std::filesystem::path& file, std::size_t count);

// The mappings file of a recordable folder as read: its bytes, kept whole,
// and its records' names and places in them.
struct FoundMappings {
    std::filesystem::path url;
    System::FileIdentity identity;
    std::vector<std::uint8_t> bytes;
    MappingFileRecords file;

    std::span<const std::uint8_t> record(const MappingFileRecords::Record& record) const {
        return std::span(bytes).subspan(record.offset, record.size);
    }
    FileMark mark() const;
};

// A ".dat" file read as a mappings file: none for a file of another kind,
// read no further than its first bytes, and none with `damaged` set for one
// that starts like a mappings file but does not parse. Throws
// InstallerError::formatChanged for a file that parses but would not be
// written back as it is, InstallerError::unreadable for one that cannot be read.
std::optional<FoundMappings> readIfMappings(const std::filesystem::path& file, bool& damaged);

// Whether a scan reads the ".dat" links of a folder. A backup holds its
// mappings file as its bytes and every other link as the link it was, which
// may lead nowhere from the backup's place: a backup's links are passed over.
enum class Links { read, passedOver };

// The one mappings file of a recordable folder (the project's or a backup's
// copy), in listing order. Absent when there is none. Throws InstallerError.
std::optional<FoundMappings> readMappings(const std::filesystem::path& recordable, Links links);

// Thrown by replaceFile when the name no longer leads to the file that was
// read, or that file no longer holds the bytes read.
struct ChangedSinceRead : std::runtime_error {
    ChangedSinceRead() : std::runtime_error("the mappings file changed since it was read") {}
};

// Replaces the content of the file that was read, atomically, keeping its
// permission bits (never set-id or sticky ones). A link is followed: its
// target is replaced, so the link stays a link. Right before the file is
// replaced, the name must still lead to that file with the bytes read;
// otherwise nothing is written and ChangedSinceRead is thrown. Other
// failures throw std::filesystem::filesystem_error.
void replaceFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, const FileMark& read);

}  // namespace MappingInstaller::Files
