/*
 * Checks that platformWords turns each macOS-worded interface text into its Linux wording, one
 * parameterised case per WordsCase. The suite runs once over wordsCases and names each run by the
 * case's name field, so a failure points at its case. The cases cover single words and whole
 * phrases, a replacement at a sentence start or after a full stop (which comes out capitalised),
 * and texts that must come back unchanged: platform words inside longer words, and texts with no
 * platform word.
 */
#include "ui/look/PlatformWords.h"

#include <gtest/gtest.h>

namespace tamb {
namespace {

// One case: the input text, the text expected back, and a name that gtest uses as the test's name,
// so it may hold only letters, digits and underscores.
struct WordsCase {
    const char *name;
    const char *original;
    const char *linux;
};

class PlatformWordsTest : public testing::TestWithParam<WordsCase> {};

TEST_P(PlatformWordsTest, ReplacesThePlatformsWords)
{
    EXPECT_EQ(platformWords(GetParam().original), GetParam().linux);
}

const WordsCase wordsCases[] = {
    {"neverSleep", "Not holding; macOS is set never to sleep", "Not holding; the system is set never to sleep"},
    {"sleepAt", "Lets the Mac sleep at ", "Lets the computer sleep at "},
    {"sentenceStart", "macOS sleeps a Mac nobody is using. tamb holds that off.",
     "The system sleeps a computer nobody is using. tamb holds that off."},
    {"afterSentence", "Right away. macOS sleeps.", "Right away. The system sleeps."},
    {"menuBar", "Reading the menu bar", "Reading the tray icon"},
    {"batteryButton", "Open Battery Settings", "Open Power Settings"},
    {"batteryPlace", "Turn it off in Battery \u203a Options.", "Turn it off in the desktop's power settings."},
    {"ruleBefore", "Setup adds one admin rule that allows only `pmset disablesleep`, and asks for your password.",
     "Setup adds one admin rule that allows only `systemctl mask --runtime` of the sleep targets, and asks for your password."},
    {"ruleAfter", "Setup added one admin rule that allows only `pmset disablesleep`.",
     "Setup added one admin rule that allows only `systemctl mask --runtime` of the sleep targets."},
    {"wordsInsideOthersStay", "Machine MacBook macOSX", "Machine MacBook macOSX"},
    {"untouched", "Keep awake\u2026", "Keep awake\u2026"},
};

// The lambda gives each instance its case's name in place of a numeric index.
INSTANTIATE_TEST_SUITE_P(Texts, PlatformWordsTest, testing::ValuesIn(wordsCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tamb
