#include "sync/PaletteSettings.h"

#include "mappings/ByteCodec.h"
#include "mappings/MIDIMap.h"
#include "mappings/SettingsFile.h"
#include "mappings/SoundSwitchName.h"
#include "platform/Text.h"
#include "sync/LittleEndian.h"
#include "sync/ReadError.h"
#include "sync/ReadStop.h"
#include "sync/RegularFile.h"
#include "system/FileContents.h"
#include "system/FileDescriptor.h"
#include "system/FolderEntries.h"
#include "system/Numbers.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <numeric>
#include <set>
#include <system_error>

namespace {

constexpr uint8_t signature[] = {0xEF, 0xBE, 0xAD, 0xDE};
constexpr uint8_t stringTag[] = {0x05, 0x03, 0x38, 0x01};
// The tagged int value 9 that stands after the movement block and before the position GUIDs.
constexpr uint8_t intNine[] = {0x06, 0x03, 0x38, 0x01, 0x09, 0, 0, 0, 0, 0, 0, 0};

// SoundSwitch stores a colour as blue, green, red and a fourth byte.
std::array<char, 7> colorChars(const uint8_t* bgr) {
    constexpr char hex[] = "0123456789ABCDEF";
    std::array<char, 7> text{'#'};
    for (int i = 0; i < 3; ++i) {
        text[static_cast<size_t>(1 + 2 * i)] = hex[bgr[2 - i] >> 4];
        text[static_cast<size_t>(2 + 2 * i)] = hex[bgr[2 - i] & 15];
    }
    return text;
}

std::string colorText(const uint8_t* bgr) {
    const auto text = colorChars(bgr);
    return {text.data(), text.size()};
}

std::optional<SoundSwitchLibrary::Movement> movementAt(std::span<const uint8_t> bytes, int64_t d) {
    if (!LittleEndian::matches(bytes, d + 28, intNine)) return std::nullopt;
    const uint8_t* block = bytes.data() + d;
    const uint64_t effect = LittleEndian::u64(block + 4);
    const double rate = LittleEndian::f64(block + 12);
    const double size = LittleEndian::f64(block + 20);
    // A little rounding beyond 0 … 1 is tolerated and clamped; a NaN is not in range.
    const auto inRange = [](double v) { return v >= -0.01 && v <= 1.01; };
    if (effect > 63 || !inRange(rate) || !inRange(size)) return std::nullopt;
    return SoundSwitchLibrary::Movement{static_cast<int64_t>(effect), std::clamp(rate, 0.0, 1.0),
                                        std::clamp(size, 0.0, 1.0)};
}

// Nine string values from offset p, or fewer when one is missing.
std::vector<std::string> positionTexts(std::span<const uint8_t> bytes, int64_t p) {
    std::vector<std::string> texts;
    texts.reserve(9);
    const auto size = static_cast<int64_t>(bytes.size());
    while (texts.size() < 9 && p + 5 <= size && LittleEndian::matches(bytes, p, stringTag)) {
        const uint8_t* text = bytes.data() + p + 4;
        const auto* zero = static_cast<const uint8_t*>(std::memchr(text, 0, static_cast<size_t>(size - p - 4)));
        if (!zero) break;
        texts.push_back(
            Platform::Text::repairedUtf8({reinterpret_cast<const char*>(text), static_cast<size_t>(zero - text)}));
        p = zero - bytes.data() + 1;
    }
    return texts;
}

// The control number after `head`, when it is 0 to 127. Inline, so that the
// test of a known head is no call.
[[gnu::always_inline]] inline std::optional<int> padNumber(std::string_view name, std::string_view head) {
    if (!name.starts_with(head)) return std::nullopt;
    const std::string_view digits = name.substr(head.size());
    // One to three plain digits, as every control name has them, read
    // directly; anything else (a sign, more digits) by the general reading.
    if (!digits.empty() && digits.size() <= 3 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int value = 0;
        for (const char c : digits) value = value * 10 + (c - '0');
        if (value > 127) return std::nullopt;
        return value;
    }
    const auto n = System::parseSignedNumber<int64_t>(digits);
    if (!n || *n < 0 || *n > 127) return std::nullopt;
    return static_cast<int>(*n);
}

// The colour-override pads and the effect buttons, whose modes are sent besides the looks'.
const std::set<std::string, std::less<>>& modeControls() {
    static const std::set<std::string, std::less<>> controls = [] {
        std::set<std::string, std::less<>> names;
        for (int slot = 0; slot < slotCount(PadGroup::color); ++slot)
            names.insert(soundSwitchControl(PadGroup::color, 0, slot));
        for (Effect effect : allCases<Effect>()) names.insert(std::string(soundSwitchControl(effect)));
        return names;
    }();
    return controls;
}

// The look pads' controls are "StaticOverride" and their number: these are
// the numbers in the order of those names (10 after 1, 2 after 19), the
// order the modes' map keeps them in.
constexpr std::string_view lookPad = "StaticOverride";
constexpr size_t lookPadCount = 128;

const std::array<uint8_t, lookPadCount>& lookPadsInNameOrder() {
    static const auto order = [] {
        std::array<uint8_t, lookPadCount> pads{};
        std::iota(pads.begin(), pads.end(), uint8_t{0});
        std::sort(pads.begin(), pads.end(), [](uint8_t a, uint8_t b) { return std::to_string(a) < std::to_string(b); });
        return pads;
    }();
    return order;
}

// Whether the digits are a number's own spelling (no sign, no leading zero).
bool plainDigits(std::string_view digits) {
    return !digits.empty() && (digits.size() == 1 || digits[0] != '0') &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// maybeSettingsFile looks at no more than a file's first 49 bytes (the
// header, the count and the first name's prefix) and its last 4, and refuses
// a file shorter than 16 (the signature, the count's tag and the count).
constexpr size_t settingsFrameHead = 64;
constexpr size_t settingsFrameTail = 4;
constexpr size_t settingsFrameLeast = 16;

// The extension as paths see it: "x.dat" has it, a hidden ".dat" has none.
bool hasDatExtension(std::string_view name) { return name.size() > 4 && name.ends_with(".dat"); }

LibraryReader::ColorGrid emptyGrid() { return LibraryReader::ColorGrid(4, SoundSwitchLibrary::OptionalTexts(32)); }

}  // namespace

namespace LibraryReader {

// Whether the bytes may be a settings file: its frame (signature, a count
// tag within the header's nine positions, a plausible count, the closing
// signature) and, when it has entries, a first control name. Every settings
// file passes; most other ".dat" files (the mappings and palette files among
// them) fail here without the cost of a parse that throws.
bool maybeSettingsFile(std::span<const uint8_t> bytes) {
    constexpr uint8_t countTag[] = {0x08, 0x03, 0x38, 0x01};
    const auto size = static_cast<int64_t>(bytes.size());
    if (!LittleEndian::matches(bytes, 0, signature) || !LittleEndian::matches(bytes, size - 4, signature)) return false;
    int64_t p = 4;
    while (p <= 12 && !LittleEndian::matches(bytes, p, countTag)) ++p;
    if (p > 12 || !LittleEndian::inside(bytes, p + 4, 8)) return false;
    const auto n = static_cast<int64_t>(LittleEndian::u64(bytes.data() + p + 4));
    if (n < 0 || n > 10000) return false;
    if (n == 0) return true;
    const std::string_view prefix = SoundSwitchName::prefix;
    return LittleEndian::matches(bytes, p + 12, stringTag) &&
           LittleEndian::matches(bytes, p + 16, {reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size()});
}

Palette readPalette(std::span<const uint8_t> contents, const std::stop_token& stop) {
    if (!LittleEndian::matches(contents, 0, signature)) throw ReadError("not a SoundSwitch settings file");

    // The nine colours stand in order; each search starts after the previous
    // colour. Their patterns differ only in the digit before the last 0 byte.
    constexpr std::string_view control = "ColourOverride";
    std::array<uint8_t, sizeof stringTag + SoundSwitchName::prefix.size() + control.size() + 2> pattern{};
    uint8_t* end = std::copy(std::begin(stringTag), std::end(stringTag), pattern.data());
    end = std::copy(SoundSwitchName::prefix.begin(), SoundSwitchName::prefix.end(), end);
    end = std::copy(control.begin(), control.end(), end);
    uint8_t& digit = *end;
    Palette palette;
    palette.colors.reserve(9);
    int64_t from = 0;
    for (int j = 0; j < 9; ++j) {
        digit = static_cast<uint8_t>('0' + j);
        const int64_t hit = LittleEndian::find(contents, from, pattern);
        const int64_t q = hit + static_cast<int64_t>(pattern.size());
        if (hit < 0 || !LittleEndian::inside(contents, q, 4))
            throw ReadError("color override " + std::to_string(j + 1) + " not found");
        palette.colors.push_back(colorText(contents.data() + q));
        from = q + 4;
    }

    // The movement block starts right after the ninth colour's bytes.
    palette.movement = movementAt(contents, from);

    // Every string search stops at the next 0 byte, and each int value 9 holds
    // 0 bytes itself, so the strings read from successive occurrences overlap
    // by at most nine values: the search stays linear in the file.
    for (int64_t x = LittleEndian::find(contents, from, intNine); x >= 0;
         x = LittleEndian::find(contents, x + 1, intNine)) {
        ReadStop::check(stop);
        auto texts = positionTexts(contents, x + static_cast<int64_t>(sizeof intNine));
        if (texts.size() == 9) {
            palette.positionGUIDs = std::move(texts);
            return palette;
        }
    }
    throw ReadError("position overrides not found");
}

ControlSettings readControlSettings(const std::filesystem::path& project, std::optional<System::FileBytes>* palette,
                                    const std::stop_token& stop) {
    // The folder stays open while its files are read, each opened inside it.
    const System::FileDescriptor folderFd(
        ::open(System::inFolder(project, "recordable").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd)
        throw ReadError("recordable not readable: " + std::error_code(errno, std::generic_category()).message());
    std::vector<std::string> files;
    const std::error_code error = System::visitFolderEntries(folderFd.get(), [&files](std::string_view name, uint64_t) {
        if (hasDatExtension(name)) files.emplace_back(name);
    });
    if (error) throw ReadError("recordable not readable: " + error.message());
    std::sort(files.begin(), files.end());

    const auto fileNameOf = [](std::string_view relative) { return relative.substr(relative.rfind('/') + 1); };
    const std::string_view paletteName = fileNameOf(paletteFile);

    ControlSettings result{emptyGrid(), emptyGrid(), std::nullopt};
    // Modes are gathered until the map is built once at the end, with the
    // last value of each control winning as a later entry and a later file
    // do: the look pads' by number (-1 for none yet), the other controls as
    // views into the priority files' bytes.
    bool modesRead = true;
    std::array<int8_t, lookPadCount> lookPadModes;
    lookPadModes.fill(-1);
    std::array<int8_t, lookPadCount> fileLookPadModes;
    std::vector<System::FileBytes> priorityBytes;
    std::vector<std::pair<std::string_view, bool>> modes;
    modes.reserve(64);
    bool parsedAny = false;
    // A file's colours and modes are kept aside until the whole file has
    // parsed, so that one failing halfway leaves nothing behind; each file is
    // parsed once.
    struct Paint {
        ColorGrid* grid;
        int n;
        std::array<uint8_t, 4> color;
        bool none;
    };
    std::vector<Paint> paints;
    paints.reserve(256);
    for (const std::string& fileName : files) {
        ReadStop::check(stop);
        const bool priority = std::any_of(settingsFiles.begin(), settingsFiles.end(),
                                          [&](std::string_view p) { return fileNameOf(p) == fileName; });
        // Only a file whose frame may be a settings file is read whole (and
        // the palette, which the project read needs anyway): a project
        // folder can hold anything under a ".dat" name.
        const bool isPalette = fileName == paletteName && palette;
        const bool takesModes = priority && modesRead;
        const size_t modesBefore = modes.size();
        fileLookPadModes.fill(-1);
        paints.clear();
        std::optional<System::FileBytes> bytes;
        bool parsed = false;
        try {
            if (isPalette)
                bytes = System::readRegularFileBytes(folderFd.get(), fileName, RegularFile::maxSize,
                                                     RegularFile::stopBetweenPieces(stop));
            else
                bytes = System::readRegularFileIfWanted(
                    folderFd.get(), fileName, settingsFrameLeast, settingsFrameHead, settingsFrameTail,
                    [](std::span<const uint8_t> b) { return maybeSettingsFile(b); }, RegularFile::maxSize,
                    RegularFile::stopBetweenPieces(stop));
            if (bytes && maybeSettingsFile(*bytes)) {
                SettingsFile::read(*bytes, [&](const SettingsFile::EntryView& entry) {
                    const std::string_view name = entry.control.substr(SoundSwitchName::prefix.size());
                    ColorGrid* grid = nullptr;
                    std::optional<int> n;
                    if (name.starts_with("AutoLoopsPlayAutoloop")) {
                        // An autoloop pad: a colour, never a mode.
                        grid = &result.autoloops;
                        n = padNumber(name, "AutoLoopsPlayAutoloop");
                    } else {
                        n = padNumber(name, lookPad);
                        if (n) grid = &result.looks;
                        // A name that had to be repaired is no mode control, so
                        // the view stays inside the file's bytes.
                        if (takesModes && n && plainDigits(name.substr(lookPad.size())))
                            fileLookPadModes[static_cast<size_t>(*n)] = entry.mode == 1;
                        else if (takesModes && (n || modeControls().contains(name)))
                            modes.emplace_back(name, entry.mode == 1);
                    }
                    if (!grid || !n) return;
                    const auto& c = entry.rgba;
                    const bool none = (c[0] == 0xFF && c[1] == 0xFF && c[2] == 0xFF && c[3] == 0xFF) ||
                                      (c[0] == 0 && c[1] == 0 && c[2] == 0);
                    paints.push_back({grid, *n, c, none});
                });
                parsed = true;
            }
        } catch (const ReadError&) {
        } catch (const FormatError&) {
        } catch (const System::FileReadError&) {
        }
        if (!parsed) {
            modes.resize(modesBefore);
            if (priority) modesRead = false;
            if (bytes && isPalette) *palette = std::move(*bytes);
            continue;
        }
        parsedAny = true;
        for (size_t n = 0; n < lookPadCount; ++n)
            if (fileLookPadModes[n] >= 0) lookPadModes[n] = fileLookPadModes[n];
        for (const auto& paint : paints) {
            auto& slot = (*paint.grid)[static_cast<size_t>(paint.n / 32)][static_cast<size_t>(paint.n % 32)];
            if (paint.none)
                slot.reset();
            else if (const auto text = colorChars(paint.color.data()); slot)
                slot->assign(text.data(), text.size());
            else
                slot.emplace(text.data(), text.size());
        }
        if (isPalette)
            *palette = std::move(*bytes);
        else if (takesModes)
            priorityBytes.push_back(std::move(*bytes));
    }
    if (!parsedAny) throw ReadError("no per-control settings file");

    if (modesRead) {
        const auto modeText = [](bool toggle) { return rawValue(toggle ? ButtonMode::toggle : ButtonMode::press); };
        auto& map = result.modes.emplace();
        // The look pads first, in the map's order: each goes at its end.
        for (const uint8_t n : lookPadsInNameOrder()) {
            if (lookPadModes[n] < 0) continue;
            char name[lookPad.size() + 3];
            std::copy(lookPad.begin(), lookPad.end(), name);
            const auto digits = std::to_chars(name + lookPad.size(), std::end(name), n);
            map.emplace_hint(map.end(), std::piecewise_construct,
                             std::forward_as_tuple(name, static_cast<size_t>(digits.ptr - name)),
                             std::forward_as_tuple(modeText(lookPadModes[n] == 1)));
        }
        // The other controls, a few: the last value of each control wins,
        // taken from the end, the first one kept. A file lists its controls in
        // runs of neighbouring names, so each is looked for first beside the
        // one before it.
        auto near = map.end();
        for (auto mode = modes.rbegin(); mode != modes.rend(); ++mode)
            near = map.try_emplace(near, std::string(mode->first), modeText(mode->second));
    }
    return result;
}

}  // namespace LibraryReader
