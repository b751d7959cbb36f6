#pragma once

#include <string>
#include <string_view>

// Every sentence the self-update core shows or raises, kept in one place so
// that each stays character for character as the user must read it (typographic
// apostrophes included). Sentences that carry a value are built by the small
// functions at the end.
namespace UpdateMessages {

// Release feed
inline constexpr std::string_view feedUnreadable = "The update server sent something unreadable.";
inline constexpr std::string_view unreadableVersion = "The update server sent an unreadable version.";
inline constexpr std::string_view noValidChecksum = "The update has no valid checksum.";
inline constexpr std::string_view sizeOutOfRange = "The update’s size is out of range.";

// Download checks
inline constexpr std::string_view incomplete = "The download is incomplete.";
inline constexpr std::string_view checksumMismatch = "The download doesn’t match its checksum.";
inline constexpr std::string_view notSigned = "The download isn’t signed with Ostrel’s update key.";

// Staging
inline constexpr std::string_view imageUnopenable = "The disk image couldn’t be opened.";
inline constexpr std::string_view imageWithoutApp = "The disk image has no Ostrel Bridge.";
inline constexpr std::string_view imageHoldsAnotherApp = "The disk image holds another app.";

// Signature and identity of a copy
inline constexpr std::string_view requirementUnreadable = "The signature requirement couldn’t be read.";
inline constexpr std::string_view notOstrelDeveloperID = "It isn’t signed with Ostrel’s Developer ID.";
inline constexpr std::string_view notBuiltByOstrel =
    "This copy of Ostrel Bridge wasn’t built by Ostrel, so it can’t update itself.";

// Why this copy can't replace itself
inline constexpr std::string_view translocated =
    "macOS runs this copy from a temporary place. Move Ostrel Bridge to Applications to update it from here.";
inline constexpr std::string_view onDiskImage =
    "Ostrel Bridge is running from its disk image. Move it to Applications to update it from here.";
inline constexpr std::string_view cannotSwap = "The disk Ostrel Bridge is on can’t swap it in one step.";
inline constexpr std::string_view folderNotWritable = "This macOS account can’t change the folder Ostrel Bridge is in.";

inline std::string pointsElsewhere(std::string_view host) {
    return "The update points elsewhere than " + std::string(host) + ".";
}

inline std::string imageHoldsAnotherVersion(std::string_view version) {
    return "The disk image holds another version than " + std::string(version) + ".";
}

inline std::string codeSignatureInvalid(int status) {
    return "Its code signature isn’t valid (" + std::to_string(status) + ").";
}

inline std::string couldNotCopy(std::string_view reason) {
    return "Ostrel Bridge couldn’t be copied beside the installed one: " + std::string(reason) + ".";
}

inline std::string couldNotReplace(std::string_view reason) {
    return "Ostrel Bridge couldn’t be replaced: " + std::string(reason) + ".";
}

}  // namespace UpdateMessages
