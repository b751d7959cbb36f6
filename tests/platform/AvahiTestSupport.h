/*
 * Drives the Avahi command line tools for the system tests: checks for, stops and starts the
 * daemon, and lists the services it knows. browse() parses the tool's output into Resolved
 * entries, with names unescaped, and find() picks one by name.
 */
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The avahi-daemon that scripts/test starts in the test network namespace.
namespace TestAvahi {

// The browse tool is needed as well as the daemon. A check that cannot be launched returns a
// negative code and so counts as not running.
inline bool running() {
    return !QStandardPaths::findExecutable(QStringLiteral("avahi-browse")).isEmpty() &&
           QProcess::execute(QStringLiteral("avahi-daemon"), {QStringLiteral("--check")}) == 0;
}

struct Resolved {
    std::string name;
    std::string address;
    int port = 0;
};

// avahi-browse's parsable output escapes a label's bytes as \DDD and \c.
inline std::string unescaped(const QString& text) {
    // Works on bytes because an escape stands for one byte in decimal: "\032" is 32, a space, and
    // a non-ASCII character arrives as several escapes that only together form valid UTF-8.
    const QByteArray in = text.toUtf8();
    std::string out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && std::isdigit(static_cast<unsigned char>(in[i + 1]))) {
            out += static_cast<char>(in.mid(i + 1, 3).toInt());
            // Skips the three digits; the loop's own step then passes the last of them.
            i += 3;
        } else if (in[i] == '\\' && i + 1 < in.size()) {
            out += in[++i];
        } else {
            out += in[i];
        }
    }
    return out;
}

// Every resolved service of the type, as the daemon knows it now.
inline std::vector<Resolved> browse(const std::string& type) {
    QProcess browser;
    browser.start(QStringLiteral("avahi-browse"),
                  {QStringLiteral("--resolve"), QStringLiteral("--parsable"), QStringLiteral("--terminate"),
                   QStringLiteral("--no-db-lookup"), QString::fromStdString(type)});
    // Blocks for at most ten seconds. With --terminate the tool exits by itself once it has listed
    // what is known.
    browser.waitForFinished(10000);
    std::vector<Resolved> found;
    for (const QString& line : QString::fromUtf8(browser.readAllStandardOutput()).split('\n')) {
        const QStringList f = line.split(';');
        // Lines marked "=" are the resolved ones. Name, address and port sit in fields 3, 7 and 8,
        // hence at least nine fields.
        if (f.size() >= 9 && f[0] == QStringLiteral("="))
            found.push_back({unescaped(f[3]), f[7].toStdString(), f[8].toInt()});
    }
    return found;
}

// Returns a copy, so callers may pass the temporary list from browse(). Of several entries with
// the name, the first wins.
inline std::optional<Resolved> find(const std::vector<Resolved>& services, const std::string& name) {
    for (const auto& s : services)
        if (s.name == name) return s;
    return std::nullopt;
}

// Stops the daemon and waits until it is gone.
inline void kill() {
    QProcess::execute(QStringLiteral("avahi-daemon"), {QStringLiteral("--kill")});
    // Polls up to 100 times with 50 ms between, about five seconds of sleep, then returns either
    // way.
    for (int i = 0; i < 100 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

inline bool start() {
    const QString config = qEnvironmentVariable("OSTREL_AVAHI_CONF");
    if (config.isEmpty()) return false;
    // With --daemonize the launched process exits while the daemon runs on, so execute() returns
    // its start-up result.
    return QProcess::execute(QStringLiteral("avahi-daemon"),
                             {QStringLiteral("--daemonize"), QStringLiteral("--no-drop-root"),
                              QStringLiteral("--no-chroot"), QStringLiteral("--file"), config}) == 0;
}

}  // namespace TestAvahi
