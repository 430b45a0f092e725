/*
 * Supplies the default hold durations and the JSON conversion of Timeouts and PolicyConfig, which
 * nlohmann finds through these to_json and from_json overloads. Reading goes through StrictJson,
 * so a missing, null or non-numeric key throws instead of taking a default.
 */
#include "Policy.h"
#include "StrictJson.h"

namespace tamb {

const PolicyConfig &PolicyConfig::defaults()
{
    // A function-local static, built on the first call and shared by every caller afterwards.
    static const PolicyConfig config{
        .ac = {.workingCap = 14400, .blocked = 1800, .finished = 300, .remote = 3600},
        .battery = {.workingCap = 3600, .blocked = 600, .finished = 120, .remote = 1200},
    };
    return config;
}

void to_json(nlohmann::json &json, const Timeouts &timeouts)
{
    json = nlohmann::json{{"workingCap", timeouts.workingCap},
                          {"blocked", timeouts.blocked},
                          {"finished", timeouts.finished},
                          {"remote", timeouts.remote}};
}

void from_json(const nlohmann::json &json, Timeouts &timeouts)
{
    StrictJson::requireObject(json, "timeouts");
    // Each key is read as a double before it is stored; the keys are read in order, so the first
    // missing one names the error.
    timeouts = Timeouts{.workingCap = StrictJson::requiredNumber(json, "workingCap"),
                        .blocked = StrictJson::requiredNumber(json, "blocked"),
                        .finished = StrictJson::requiredNumber(json, "finished"),
                        .remote = StrictJson::requiredNumber(json, "remote")};
}

void to_json(nlohmann::json &json, const PolicyConfig &config)
{
    json = nlohmann::json{{"ac", config.ac}, {"battery", config.battery}};
}

void from_json(const nlohmann::json &json, PolicyConfig &config)
{
    StrictJson::requireObject(json, "policy");
    // Each side is checked to be an object before get<Timeouts>() hands it to the from_json above.
    config = PolicyConfig{.ac = StrictJson::requiredObject(json, "ac").get<Timeouts>(),
                          .battery = StrictJson::requiredObject(json, "battery").get<Timeouts>()};
}

} // namespace tamb
