#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

// Enumerations that go into files, messages or preferences carry one fixed raw
// value per case. An enumeration opts in by specialising RawValues<E> with two
// arrays of the same length: `cases` in declaration order and `raws`, the raw
// value of each case.
template <typename E>
struct RawValues;

template <typename E>
concept HasRawValues = requires {
    RawValues<E>::cases;
    RawValues<E>::raws;
};

// Every case, in declaration order.
template <HasRawValues E>
constexpr const auto& allCases() {
    return RawValues<E>::cases;
}

template <HasRawValues E>
constexpr auto rawValue(E value) {
    const auto& cases = RawValues<E>::cases;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i] == value) return RawValues<E>::raws[i];
    }
    throw std::out_of_range("enumeration value without a raw value");
}

// The case whose raw value equals `raw` exactly; none for anything else.
template <HasRawValues E, typename Raw>
constexpr std::optional<E> fromRawValue(const Raw& raw) {
    const auto& raws = RawValues<E>::raws;
    for (std::size_t i = 0; i < raws.size(); ++i) {
        if (raws[i] == raw) return RawValues<E>::cases[i];
    }
    return std::nullopt;
}

// JSON (nlohmann) encoding as the raw text alone, for the text-valued
// enumerations that declare it with OSTREL_RAW_VALUE_JSON. Decoding an unknown
// raw value throws std::invalid_argument.
#define OSTREL_RAW_VALUE_JSON(E)                                                \
    template <typename Json>                                                    \
    void to_json(Json& json, const E& value) {                                  \
        json = std::string(rawValue(value));                                    \
    }                                                                           \
    template <typename Json>                                                    \
    void from_json(const Json& json, E& value) {                                \
        const auto decoded = fromRawValue<E>(json.template get<std::string>()); \
        if (!decoded) throw std::invalid_argument("unknown value for " #E);     \
        value = *decoded;                                                       \
    }
