#include "update/AppBundle.h"

#include <plist/plist.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace {

constexpr std::uintmax_t maximumInfoSize = 1 << 20;

std::optional<std::string> stringValue(plist_t dictionary, const char* key) {
    const plist_t node = plist_dict_get_item(dictionary, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text) return std::nullopt;
    return std::string(text, length);
}

}  // namespace

std::filesystem::path AppBundle::executable(const std::filesystem::path& bundle) {
    return bundle / "Contents" / "MacOS" / executableName;
}

std::filesystem::path AppBundle::infoPlist(const std::filesystem::path& bundle) {
    return bundle / "Contents" / "Info.plist";
}

std::optional<AppBundle::Info> AppBundle::readInfo(const std::filesystem::path& bundle) {
    std::error_code error;
    const auto path = infoPlist(bundle);
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > maximumInfoSize) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file && !file.eof()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    const std::unique_ptr<void, decltype(&plist_free)> owner(root, plist_free);
    if (!root || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
    return Info{stringValue(root, "CFBundleIdentifier"), stringValue(root, "CFBundleShortVersionString"),
                stringValue(root, teamKey), stringValue(root, "CFBundleVersion")};
}

std::optional<ReleaseVersion> AppBundle::version(const std::filesystem::path& bundle) {
    const auto info = readInfo(bundle);
    if (!info || !info->version) return std::nullopt;
    return ReleaseVersion::parse(*info->version);
}

std::optional<std::filesystem::path> AppBundle::running() {
    std::error_code error;
    const auto executablePath = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const auto macOS = executablePath.parent_path();
    const auto contents = macOS.parent_path();
    if (macOS.filename() != "MacOS" || contents.filename() != "Contents" ||
        contents.parent_path().extension() != ".app")
        return std::nullopt;
    return contents.parent_path();
}
