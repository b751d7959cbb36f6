#include "update/ImageExtraction.h"

#include "system/FileDescriptor.h"
#include "system/WriteAll.h"
#include "update/AppBundle.h"
#include "update/UpdateMessages.h"
#include "update/UpdateRecords.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using Components = std::vector<std::string>;

[[noreturn]] void refuse() { throw UpdateError(UpdateMessages::imageUnopenable); }

// The copy couldn't be written: the disk's reason, in the system's words.
[[noreturn]] void notCopied(int error) {
    throw UpdateError(UpdateMessages::couldNotCopy(std::generic_category().message(error)));
}

// An entry couldn't be made in the copy. One that runs into another entry of
// the archive (a name given twice, a file where a folder must be) is the
// image's fault; anything else is the disk's.
[[noreturn]] void entryFailed(int error) {
    if (error == EEXIST || error == ENOTDIR || error == ELOOP) refuse();
    notCopied(error);
}

// No application nests this deep; a path the system could not open in one
// piece is refused too.
constexpr std::size_t maximumDepth = 256;

// The entry's path as components; "." and empty components dropped. None for
// an absolute path, one with "..", or one too deep or too long.
std::optional<Components> componentsOf(const char* name) {
    if (!name || name[0] == '\0' || name[0] == '/' || std::strlen(name) >= PATH_MAX) return std::nullopt;
    Components components;
    std::string_view rest(name);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (piece == "..") return std::nullopt;
        if (!piece.empty() && piece != ".") components.emplace_back(piece);
        if (components.size() > maximumDepth) return std::nullopt;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return components;
}

bool isInApp(const Components& components) { return !components.empty() && components[0] == AppBundle::bundleName; }

struct Entry {
    Components components;
    mode_t type = 0;
    std::string target;  // symbolic links only
};

using ArchivePointer = std::unique_ptr<archive, decltype(&archive_read_free)>;

ArchivePointer openArchive(std::span<const std::uint8_t> bytes) {
    ArchivePointer reader(archive_read_new(), archive_read_free);
    if (!reader || archive_read_support_format_tar(reader.get()) != ARCHIVE_OK ||
        archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        refuse();
    return reader;
}

// Reads the next header; false at the end; refuses a damaged archive.
bool nextHeader(archive* reader, archive_entry** entry) {
    const int result = archive_read_next_header(reader, entry);
    if (result == ARCHIVE_EOF) return false;
    if (result < ARCHIVE_WARN) refuse();
    return true;
}

// The archive's paths as a tree of components, so that asking whether some
// folder on a path is a link costs one step per component, not one path per
// prefix.
class PathTree {
public:
    using Node = std::size_t;
    static constexpr Node root = 0;

    Node add(const Components& components) {
        Node node = root;
        for (const std::string& piece : components) {
            auto [at, added] = children_.try_emplace({node, piece}, isLink_.size());
            if (added) isLink_.push_back(false);
            node = at->second;
        }
        return node;
    }
    void markLink(Node node) { isLink_[node] = true; }
    bool isLink(Node node) const { return isLink_[node]; }

    // The child of a node by name; none when no entry lies below it.
    std::optional<Node> child(Node node, std::string_view piece) const {
        const auto at = children_.find({node, std::string(piece)});
        if (at == children_.end()) return std::nullopt;
        return at->second;
    }

    // Whether a folder above the entry (not the entry itself) is a link.
    bool throughLink(const Components& components) const {
        Node node = root;
        for (std::size_t i = 0; i + 1 < components.size(); ++i) {
            node = *child(node, components[i]);
            if (isLink_[node]) return true;
        }
        return false;
    }

private:
    std::map<std::pair<Node, std::string>, Node> children_;
    std::vector<bool> isLink_{false};
};

// Whether a link at `link` (components) with this relative target stays in the
// application, resolving it lexically. A target that walks through another
// link of the archive is refused: only the file system knows where that leads.
bool staysInApp(const Components& link, const std::string& target, const PathTree& tree) {
    if (target.empty() || target[0] == '/' || target.size() >= PATH_MAX) return false;
    // The folders from the top down to where the walk is; none where the path
    // leaves what the archive holds (nothing there can be a link of it).
    std::vector<std::optional<PathTree::Node>> resolved{PathTree::root};
    for (std::size_t i = 0; i + 1 < link.size(); ++i) resolved.push_back(tree.child(*resolved.back(), link[i]));
    std::string_view rest(target);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            if (resolved.size() <= 2) return false;  // out of the application
            resolved.pop_back();
            continue;
        }
        const auto& here = resolved.back();
        resolved.push_back(here ? tree.child(*here, piece) : std::nullopt);
        if (!rest.empty() && resolved.back() && tree.isLink(*resolved.back())) return false;
    }
    return true;
}

std::vector<Entry> checkedEntries(std::span<const std::uint8_t> bytes) {
    const ArchivePointer reader = openArchive(bytes);
    std::vector<Entry> entries;
    archive_entry* header = nullptr;
    while (nextHeader(reader.get(), &header)) {
        auto components = componentsOf(archive_entry_pathname(header));
        const mode_t type = archive_entry_filetype(header);
        if (!components || archive_entry_hardlink(header) ||
            (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) ||
            (archive_entry_perm(header) & (S_ISUID | S_ISGID)) != 0)
            refuse();
        Entry entry{std::move(*components), type, {}};
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(header);
            entry.target = target ? target : "";
        }
        entries.push_back(std::move(entry));
    }

    PathTree tree;
    for (const Entry& entry : entries) {
        if (!isInApp(entry.components)) continue;
        const PathTree::Node node = tree.add(entry.components);
        if (entry.type == AE_IFLNK) tree.markLink(node);
    }
    bool hasApp = false;
    for (const Entry& entry : entries) {
        if (!isInApp(entry.components)) continue;
        hasApp = true;
        if (entry.components.size() == 1 && entry.type != AE_IFDIR) refuse();
        if (tree.throughLink(entry.components)) refuse();
        if (entry.type == AE_IFLNK && !staysInApp(entry.components, entry.target, tree)) refuse();
    }
    if (!hasApp) throw UpdateError(UpdateMessages::imageWithoutApp);
    return entries;
}

// Opens (creating when missing) the folder of an entry inside the destination,
// never following a symbolic link.
System::FileDescriptor openParent(int root, const Components& components) {
    System::FileDescriptor current(dup(root));
    if (!current) notCopied(errno);
    for (std::size_t i = 1; i + 1 < components.size(); ++i) {
        const System::FileDescriptor parent = std::move(current);
        if (mkdirat(parent.get(), components[i].c_str(), 0755) != 0 && errno != EEXIST) entryFailed(errno);
        current = System::FileDescriptor(
            openat(parent.get(), components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!current) entryFailed(errno);
    }
    return current;
}

void writeData(archive* reader, int file, std::size_t& budget) {
    std::vector<char> buffer(1 << 16);
    while (true) {
        const la_ssize_t count = archive_read_data(reader, buffer.data(), buffer.size());
        if (count < 0) refuse();
        if (count == 0) return;
        // An uncompressed archive can't hold more than its own size; a sparse
        // entry that claims more is refused rather than filling the disk.
        if (static_cast<std::size_t>(count) > budget) refuse();
        budget -= static_cast<std::size_t>(count);
        if (const std::error_code error = System::writeAll(file, {buffer.data(), static_cast<std::size_t>(count)}))
            notCopied(error.value());
    }
}

}  // namespace

void ImageExtraction::extractApp(std::span<const std::uint8_t> archiveBytes, const std::filesystem::path& destination) {
    checkedEntries(archiveBytes);

    if (mkdir(destination.c_str(), 0755) != 0) notCopied(errno);
    const System::FileDescriptor root(open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root) notCopied(errno);
    std::size_t budget = archiveBytes.size();
    const ArchivePointer reader = openArchive(archiveBytes);
    archive_entry* header = nullptr;
    while (nextHeader(reader.get(), &header)) {
        const auto components = componentsOf(archive_entry_pathname(header));
        if (!components || !isInApp(*components) || components->size() == 1) continue;
        const System::FileDescriptor parent = openParent(root.get(), *components);
        const char* name = components->back().c_str();
        // Never writable by others, whatever the archive or the umask says.
        const mode_t permissions = archive_entry_perm(header) & 0755;
        switch (archive_entry_filetype(header)) {
        case AE_IFDIR:
            if (mkdirat(parent.get(), name, permissions | 0700) != 0) {
                if (errno != EEXIST) entryFailed(errno);
                // A folder given twice is one folder.
                struct stat existing {};
                if (fstatat(parent.get(), name, &existing, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(existing.st_mode))
                    refuse();
            }
            break;
        case AE_IFLNK:
            if (symlinkat(archive_entry_symlink(header), parent.get(), name) != 0) entryFailed(errno);
            break;
        default: {
            System::FileDescriptor file(
                openat(parent.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions));
            if (!file) entryFailed(errno);
            writeData(reader.get(), file.get(), budget);
            if (!file.close()) notCopied(errno);
            break;
        }
        }
    }
}
