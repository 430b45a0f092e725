/*
 * Tests the text form of each RecordSource case, checks that equality and hashing depend on both
 * the case and its payload, and checks that every ProgramState raw value maps back to its state
 * exactly.
 */
#include "core/StatusRecord.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace tamb;

TEST(RecordSource, TextForms)
{
    // Each case pairs a source with its exact expected text. Quotes, backslashes and control
    // characters inside the quoted ids come out escaped, while some non-ASCII text such as "é"
    // passes through unchanged.
    const struct {
        RecordSource source;
        std::string text;
    } cases[] = {
        {RecordSource::vek("B", "R"), R"(vek(blockID: "B", recordID: "R"))"},
        {RecordSource::vek("B", ""), R"(vek(blockID: "B", recordID: ""))"},
        {RecordSource::claudeSession(7), "claudeSession(pid: 7)"},
        {RecordSource::claudeSession(-7), "claudeSession(pid: -7)"},
        {RecordSource::manual(), "manual"},
        {RecordSource::vek("a\"b\\c'd", std::string("\n\r\t\0x", 5)),
         R"(vek(blockID: "a\"b\\c\'d", recordID: "\n\r\t\0x"))"},
        {RecordSource::vek("\x1b[", "é"), R"(vek(blockID: "\u{1b}[", recordID: "é"))"},
        {RecordSource::vek("a\xc2\x85"
                           "b\xc2\x9b",
                           "\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\x94\xc2\xa0"),
         "vek(blockID: \"a\\u{85}b\\u{9b}\", recordID: \"\\u{2028}\\u{2029}\xe2\x80\x94\xc2\xa0\")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.source.text(), c.text);
}

TEST(RecordSource, EqualityAndHashFollowCaseAndPayload)
{
    // The two vek sources differ only in the record id, so a set of four elements shows that the
    // payload is part of both the hash and equality.
    std::unordered_set<RecordSource> set{RecordSource::vek("B", ""), RecordSource::vek("B", "a"),
                                         RecordSource::claudeSession(7), RecordSource::manual()};
    EXPECT_EQ(set.size(), 4u);
    EXPECT_TRUE(set.count(RecordSource::vek("B", "a")));
    // Ids are compared case-sensitively: block "b" does not match the stored "B".
    EXPECT_FALSE(set.count(RecordSource::vek("b", "a")));
    EXPECT_FALSE(set.count(RecordSource::claudeSession(8)));
    // Swapping the block and record ids gives a different source, so the two fields are not
    // interchangeable.
    EXPECT_NE(RecordSource::vek("B", ""), RecordSource::vek("", "B"));
}

TEST(ProgramState, RawValuesAreExact)
{
    for (ProgramState s : allProgramStates)
        EXPECT_EQ(programStateFromRaw(rawValue(s)), s);
    // Only exact spellings match. Other words, a different case, a leading space and the empty
    // string all give nullopt.
    for (const char *bad : {"Working", "busy", " idle", "", "IDLE"})
        EXPECT_EQ(programStateFromRaw(bad), std::nullopt) << bad;
}
