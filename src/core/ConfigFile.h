#pragma once

#include "Policy.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamb {

// The timeouts file: minutes, any of them may be left out and then takes the built-in default.
struct ConfigFile {
    struct Profile {
        std::optional<double> workingCapMinutes;
        std::optional<double> blockedMinutes;
        std::optional<double> finishedMinutes;
        std::optional<double> remoteMinutes;

        friend bool operator==(const Profile &, const Profile &) = default;
    };

    std::optional<Profile> ac;
    std::optional<Profile> battery;

    ConfigFile() = default;
    ConfigFile(std::optional<Profile> ac, std::optional<Profile> battery);
    // Every value present: the policy's seconds divided by 60.
    explicit ConfigFile(const PolicyConfig &policy);

    // Throws StrictJson::Error with the reader's text; nothing of a failed file is used.
    static ConfigFile parse(std::string_view bytes);

    // The defaults with every given value (minutes times 60) in place.
    PolicyConfig policy() const;

    // Sorted keys, two-space indent, no final newline. Never fails: a value that is not a finite
    // number gives "{}", which reads back as all defaults.
    std::string encoded() const;

    static std::string defaultsJSON();

    friend bool operator==(const ConfigFile &, const ConfigFile &) = default;
};

} // namespace tamb
