#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSettings;

namespace Platform {

// The application's own preferences: one JSON file of keys and values, shared
// by everything in the process that keeps a preference. Booleans, numbers,
// texts, lists and dates keep their types, so a Boolean stored as text reads
// as text. Every write reaches the file before the call returns (written
// beside it and renamed over it). A file that does not parse is never written
// over: it is moved aside first (see onDamagedFileKept) and the store starts
// again from defaults.
class Preferences {
public:
    using Date = std::chrono::system_clock::time_point;

    // <generic config>/app.ostrel.bridge.json
    static std::filesystem::path defaultFile();

    explicit Preferences(std::filesystem::path file = defaultFile());
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // Called with the new name of each damaged file moved aside:
    // <file>.damaged-<local date and time>. A file found damaged before the
    // handler was set is reported at once when it is set.
    void onDamagedFileKept(std::function<void(const std::filesystem::path& kept)> handler);

    // Every stored key, in no particular order.
    std::vector<std::string> keys() const;
    bool contains(const std::string& key) const;

    // The stored value when it is of that type; absent otherwise.
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<std::string> text(const std::string& key) const;
    // A list whose every element is a text.
    std::optional<std::vector<std::string>> texts(const std::string& key) const;
    std::optional<Date> date(const std::string& key) const;

    // The lenient Boolean reading of whatever is stored: a Boolean; a number
    // other than 0; the text "true" or "yes" in any case, or the text of a
    // whole number other than 0. Anything else, and no value, reads as false.
    bool flag(const std::string& key) const;

    void setBoolean(const std::string& key, bool value);
    void setText(const std::string& key, const std::string& value);
    void setTexts(const std::string& key, const std::vector<std::string>& value);
    void setDate(const std::string& key, Date value);
    void remove(const std::string& key);

private:
    void written();
    void report(std::vector<std::filesystem::path> kept);

    std::filesystem::path file_;
    std::unique_ptr<QSettings> settings_;
    std::function<void(const std::filesystem::path&)> onDamagedFileKept_;
    std::vector<std::filesystem::path> unreportedKept_;
};

}  // namespace Platform
