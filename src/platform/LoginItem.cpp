/*
 * Makes the application open at login by writing an autostart desktop entry, and stops that by
 * deleting the file. The file is the only record: enabled() reads it afresh, so a change made
 * there by a desktop's own settings counts too. On writing, the executable's path passes through
 * two layers, quoting for the Exec rules and then escaping for string values, which a reader
 * undoes in the opposite order.
 */
#include "platform/LoginItem.h"

#include "system/FileContents.h"
#include "system/Strings.h"

#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

#include <sstream>
#include <string_view>
#include <system_error>

namespace Platform {
namespace {

// Characters that make an argument need quotes.
constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";

// An empty argument becomes a pair of quotes, since without them it would vanish from the line. A
// percent sign is doubled but does not itself call for quotes: 50% becomes 50%%.
std::string quotedArgument(const std::string& argument) {
    std::string quoted;
    const bool needsQuotes = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
    if (needsQuotes) quoted += '"';
    for (const char c : argument) {
        if (c == '%') {
            quoted += "%%";  // a literal percent sign, never a field code
            continue;
        }
        if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        quoted += c;
    }
    if (needsQuotes) quoted += '"';
    return quoted;
}

// The escapes of a string value: the Exec line is read back through them
// before its quoting rules apply.
std::string escapedValue(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::filesystem::path XdgAutostartLoginItem::defaultEntryFile() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(config.toStdString()) / "autostart" / "app.ostrel.bridge.desktop";
}

XdgAutostartLoginItem::XdgAutostartLoginItem(std::filesystem::path entryFile, std::filesystem::path executable)
    : entryFile_(std::move(entryFile)), executable_(std::move(executable)) {}

std::string XdgAutostartLoginItem::execValue(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += quotedArgument(argument);
    }
    // Quoting has to come first, as the escaping must also double the backslashes it adds: the
    // argument a $b is quoted to "a \$b" and written as "a \\$b".
    return escapedValue(line);
}

std::string XdgAutostartLoginItem::entry(const std::filesystem::path& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Ostrel Bridge\n"
           "Exec=" +
           execValue({executable.string()}) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// An entry counts while it exists and no desktop has switched it off.
bool XdgAutostartLoginItem::enabled() const {
    const std::optional<std::string> text = System::readRegularFile(entryFile_);
    if (!text) return false;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        const std::string setting(System::trimmed(line));
        // A file with neither line counts as on, and entry() writes neither.
        if (setting == "Hidden=true" || setting == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

std::optional<std::string> XdgAutostartLoginItem::setEnabled(bool on) {
    std::error_code error;
    if (!on) {
        // Removing a file that is not there sets no error, so switching off twice succeeds.
        std::filesystem::remove(entryFile_, error);
        if (error) return error.message();
        return std::nullopt;
    }
    std::filesystem::create_directories(entryFile_.parent_path(), error);
    if (error) return error.message();
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure on the way
    // leaves an earlier entry as it was.
    QSaveFile file(QString::fromStdString(entryFile_.string()));
    const std::string text = entry(executable_);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return file.errorString().toStdString();
    }
    return std::nullopt;
}

}  // namespace Platform
