/*
 * Stores typed preferences through QSettings with a custom JSON format: readJson turns the file's
 * top-level members into QVariants and writeJson turns them back. The typed getters fetch a value
 * and check its QVariant type, while each setter changes the value in memory and then calls
 * written(), which syncs it to disk. When a read meets a damaged file, keepAside renames it and
 * passes the new name through the thread-local keptAside to the constructor or written(). The
 * names then reach the handler through report(), or wait in unreportedKept_ until one is set.
 */
#include "platform/Preferences.h"

#include "system/Numbers.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <utility>

#include <fcntl.h>

namespace Platform {
namespace {

using Json = nlohmann::ordered_json;

// JSON has no date type: a date is stored as an object with this one member,
// holding the time in ISO 8601 (UTC, milliseconds).
constexpr const char* dateMember = "$date";

QString qText(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Maps each JSON type to the one QVariant type that the getters test for. Arrays and objects
// convert recursively; null becomes an invalid QVariant, which toJson writes as null again.
QVariant toVariant(const Json& value) {
    switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer: return QVariant::fromValue(value.get<qint64>());
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // The parser gives non-negative integers as unsigned, so a plain 5 arrives here and
        // becomes a qint64 like -5 does. 9223372036854775808 is one past the signed range and
        // becomes a double, keeping its size but perhaps not every digit.
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            return QVariant::fromValue(static_cast<qint64>(number));
        }
        return static_cast<double>(number);
    }
    case Json::value_t::number_float: return value.get<double>();
    case Json::value_t::string: return qText(value.get_ref<const std::string&>());
    case Json::value_t::array: {
        QVariantList list;
        for (const auto& element : value) list.append(toVariant(element));
        return list;
    }
    case Json::value_t::object: {
        // Only an object with this single text member counts as a date. If the text is no valid
        // date, as in {"$date": "soon"}, the object falls through and stays an ordinary map, so it
        // is written back as it was.
        if (value.size() == 1 && value.contains(dateMember) && value[dateMember].is_string()) {
            const QDateTime date =
                QDateTime::fromString(qText(value[dateMember].get_ref<const std::string&>()), Qt::ISODateWithMs);
            if (date.isValid()) return date;
        }
        QVariantMap map;
        for (const auto& [key, member] : value.items()) map.insert(qText(key), toVariant(member));
        return map;
    }
    default: return {};
    }
}

// The inverse of toVariant. Types without a case of their own, plain text among them, are stored
// as their string form and read back as text.
Json toJson(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short: return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort: return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QDateTime:
        // Converting to UTC first puts a "Z" at the end of the text, so it names the same instant
        // if the time zone changes before the next read.
        return Json::object({{dateMember, value.toDateTime().toUTC().toString(Qt::ISODateWithMs).toStdString()}});
    // setTexts stores a QStringList, while a list read from the file is a QVariantList; both
    // become a JSON array.
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        Json list = Json::array();
        for (const QVariant& element : value.toList()) list.push_back(toJson(element));
        return list;
    }
    case QMetaType::QVariantMap: {
        Json object = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) object[it.key().toStdString()] = toJson(it.value());
        return object;
    }
    case QMetaType::UnknownType: return nullptr;
    default: return value.toString().toStdString();
    }
}

// QSettings reads the file only inside the constructor and sync(); both set
// this so that a damaged file moved aside reaches the store that read it.
thread_local std::vector<std::filesystem::path>* keptAside = nullptr;

// QSettings would write its next change over a file it could not parse, and
// every key in it would be gone: the damaged bytes move aside under a new name
// first (never replacing an earlier copy).
void keepAside(QIODevice& device) {
    const auto* file = qobject_cast<QFile*>(&device);
    if (file == nullptr) return;
    const std::string original = QFile::encodeName(file->fileName()).toStdString();
    const std::string stem = original + ".damaged-" +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")).toStdString();
    // The stamp counts whole seconds, so two copies made within one second would share a name: the
    // second gets "-2" appended, the third "-3".
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string name = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
        // RENAME_NOREPLACE makes the test for an existing name and the rename one step, so no
        // other process can create that name in between.
        if (::renameat2(AT_FDCWD, original.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            if (keptAside != nullptr) keptAside->push_back(name);
            return;
        }
        // Only a name already taken is worth another attempt; any other error ends the loop.
        if (errno != EEXIST) return;
    }
}

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    // A blank file counts as a store without keys, not as damage.
    if (bytes.trimmed().isEmpty()) return true;
    const Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // The parser is told not to throw and marks bad input as discarded. Valid JSON such as [1, 2]
    // is treated as damaged too, because keys need a top-level object.
    if (root.is_discarded() || !root.is_object()) {
        keepAside(device);
        return false;
    }
    for (const auto& [key, value] : root.items()) map.insert(qText(key), toVariant(value));
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    Json root = Json::object();
    for (auto it = map.begin(); it != map.end(); ++it) root[it.key().toStdString()] = toJson(it.value());
    // With the replace handler, a byte sequence that is not UTF-8 becomes U+FFFD; the default
    // handler would throw out of the QSettings callback.
    const std::string text = root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    return device.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// The static makes registration happen once per process; Qt has only a limited number of custom
// formats, and each registerFormat call takes one.
QSettings::Format jsonFormat() {
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

bool wholeNumberOtherThanZero(const std::string& text) {
    const std::optional<long long> number = System::parseNumber<long long>(text);
    return number && *number != 0;
}

}  // namespace

std::filesystem::path Preferences::defaultFile() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(config.toStdString()) / "app.ostrel.bridge.json";
}

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
    std::vector<std::filesystem::path> kept;
    // Must be set before QSettings is constructed, since that reads the file, and cleared before
    // the local vector goes away. No handler can exist yet, so the names are stored for
    // onDamagedFileKept.
    keptAside = &kept;
    settings_ = std::make_unique<QSettings>(QString::fromStdString(file_.string()), jsonFormat());
    keptAside = nullptr;
    unreportedKept_ = std::move(kept);
}

// Defined here, where QSettings is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
Preferences::~Preferences() = default;

std::vector<std::string> Preferences::keys() const {
    std::vector<std::string> keys;
    for (const QString& key : settings_->allKeys()) keys.push_back(key.toStdString());
    return keys;
}

bool Preferences::contains(const std::string& key) const { return settings_->contains(qText(key)); }

std::optional<bool> Preferences::boolean(const std::string& key) const {
    const QVariant value = settings_->value(qText(key));
    if (value.metaType().id() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

std::optional<std::string> Preferences::text(const std::string& key) const {
    const QVariant value = settings_->value(qText(key));
    if (value.metaType().id() != QMetaType::QString) return std::nullopt;
    return value.toString().toStdString();
}

// One element of another type makes the whole list absent: ["a", 1] gives none, while [] gives an
// empty list.
std::optional<std::vector<std::string>> Preferences::texts(const std::string& key) const {
    const QVariant value = settings_->value(qText(key));
    const int type = value.metaType().id();
    if (type != QMetaType::QVariantList && type != QMetaType::QStringList) return std::nullopt;
    std::vector<std::string> texts;
    for (const QVariant& element : value.toList()) {
        if (element.metaType().id() != QMetaType::QString) return std::nullopt;
        texts.push_back(element.toString().toStdString());
    }
    return texts;
}

std::optional<Preferences::Date> Preferences::date(const std::string& key) const {
    const QVariant value = settings_->value(qText(key));
    if (value.metaType().id() != QMetaType::QDateTime) return std::nullopt;
    const QDateTime date = value.toDateTime();
    if (!date.isValid()) return std::nullopt;
    return Date(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
}

bool Preferences::flag(const std::string& key) const {
    const QVariant value = settings_->value(qText(key));
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
    // Compared as a double so that fractions count: 0.5 and -1 read as true, 0.0 as false.
    case QMetaType::Double: return value.toDouble() != 0;
    case QMetaType::QString: {
        const std::string text = value.toString().trimmed().toLower().toStdString();
        return text == "true" || text == "yes" || wholeNumberOtherThanZero(text);
    }
    default: return false;
    }
}

void Preferences::setBoolean(const std::string& key, bool value) {
    settings_->setValue(qText(key), value);
    written();
}

void Preferences::setText(const std::string& key, const std::string& value) {
    settings_->setValue(qText(key), qText(value));
    written();
}

void Preferences::setTexts(const std::string& key, const std::vector<std::string>& value) {
    QStringList list;
    for (const std::string& text : value) list.append(qText(text));
    settings_->setValue(qText(key), list);
    written();
}

void Preferences::setDate(const std::string& key, Date value) {
    // Dates are cut to whole milliseconds, the precision the file holds: 1.2345 s is kept as 1234
    // ms.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(value.time_since_epoch()).count();
    settings_->setValue(qText(key), QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    written();
}

void Preferences::remove(const std::string& key) {
    // QSettings treats "/" as a group separator, so removing "a" also removes "a/b".
    settings_->remove(qText(key));
    written();
}

void Preferences::onDamagedFileKept(std::function<void(const std::filesystem::path&)> handler) {
    onDamagedFileKept_ = std::move(handler);
    // The handler must be in place first, because report() tests it. The exchange empties the list
    // so that each name is handed over once; with an empty handler, report() puts the names back.
    report(std::exchange(unreportedKept_, {}));
}

// The file may have been replaced since it was read; sync() reads it again
// before it writes.
void Preferences::written() {
    std::vector<std::filesystem::path> kept;
    keptAside = &kept;
    settings_->sync();
    keptAside = nullptr;
    // Reported only after sync() has returned and keptAside is cleared, so a handler that sets a
    // preference can run a nested written() without disturbing this one.
    report(std::move(kept));
}

void Preferences::report(std::vector<std::filesystem::path> kept) {
    if (!onDamagedFileKept_) {
        unreportedKept_.insert(unreportedKept_.end(), kept.begin(), kept.end());
        return;
    }
    for (const auto& name : kept) onDamagedFileKept_(name);
}

}  // namespace Platform
