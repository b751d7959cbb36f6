#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// Whether the application opens when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    virtual bool enabled() const = 0;
    // Registers (true) or unregisters (false) the application; answers the
    // system's description of why that failed, or none.
    virtual std::optional<std::string> setEnabled(bool on) = 0;
};

// An XDG autostart entry for the application's executable.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // <generic config>/autostart/app.ostrel.bridge.desktop
    static std::filesystem::path defaultEntryFile();

    XdgAutostartLoginItem(std::filesystem::path entryFile, std::filesystem::path executable);

    bool enabled() const override;
    std::optional<std::string> setEnabled(bool on) override;

    // The entry's text for this executable.
    static std::string entry(const std::filesystem::path& executable);
    // The value of an Exec key that runs these arguments as they are: each
    // argument quoted where the desktop entry rules ask for it, then the
    // value escaped as every string value is.
    static std::string execValue(const std::vector<std::string>& arguments);

private:
    std::filesystem::path entryFile_;
    std::filesystem::path executable_;
};

}  // namespace Platform
