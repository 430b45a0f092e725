// Text from outside (the companion's records and version, Claude's session files) on its way into
// the log, the state file, the inhibitor's reason and the rows: bounded in size, and cleaned.

#include "ControllerRig.h"

#include "core/DisplayText.h"
#include "core/Unicode.h"
#include "support/VekLines.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>

using namespace tamb;
using namespace std::chrono_literals;
using tamb::test::ControllerRig;
using tamb::test::readFile;
using tamb::test::waitFor;
using tamb::test::writeFile;
namespace vekLine = tamb::test::vekLine;

namespace {

const std::string ellipsis = "\u2026";

// A line of the watch script for a working record; the ids are the insides of their JSON strings,
// escapes and all, and `fields` are the record's members after its state, written as JSON.
std::string recordLine(const std::string &block, const std::string &recordID, const std::string &fields)
{
    return vekLine::statusChanged("s1", vekLine::Text::escaped(block), vekLine::Text::escaped(recordID),
                                  R"({"state":"working")" + fields + "}");
}

// The fake tool stands in for the companion: it prints `lines` from its watcher and `version` for
// its version.
void companionPrints(ControllerRig &rig, const std::string &lines, const std::string &version)
{
    ASSERT_TRUE(QFile::link(QStringLiteral(TAMB_TESTS_DIR "/app/vek/fake-vek"),
                            QString::fromStdString(rig.path("no-such-vek"))));
    writeFile(rig.path("version.out"), version);
    writeFile(rig.path("watch.lines"), lines + vekLine::ready() + "\n");
}

size_t vekRecords(const Controller &controller)
{
    const auto &records = controller.store().records();
    return static_cast<size_t>(std::count_if(records.begin(), records.end(),
                                             [](const auto &entry) { return entry.first.asVek() != nullptr; }));
}

// Both debug files as they stand once everything has been taken in and written.
struct DebugFiles {
    std::string state;
    std::string log;
};

DebugFiles debugFiles(ControllerRig &rig, size_t records)
{
    Controller &c = *rig.controller;
    EXPECT_TRUE(
        waitFor([&] { return vekRecords(c) == records && c.vekConnected() && rig.vek->versionSummary(); }, 60s));
    // The version arrives after the last pass; the next one shows it. Then the deferred write of a
    // storm's last pass.
    c.evaluate();
    tamb::test::processEventsFor(500ms);
    c.flushDebugLog();
    return {readFile(rig.stateFile()), readFile(rig.eventLogFile())};
}

} // namespace

// 60 records with a megabyte app name each, 21 session files with a 900 kB status and a version
// text of a megabyte: every outside field is cut to a few hundred bytes with an ellipsis, so the log
// stays under a megabyte and the state file under 100 kB, and the model keeps a few kilobytes of each.
TEST(OutsideText, HugeFieldsLeaveTheDebugFilesSmall)
{
    ControllerRig rig;
    const std::string hugeApp(1'000'000, 'a');
    std::string lines;
    for (int i = 0; i < 60; ++i)
        lines += recordLine("block-" + std::to_string(i), "", R"(,"app":")" + hugeApp + "\"") + "\n";
    companionPrints(rig, lines, "vek " + std::string(1'000'000, '1') + "\napi: 7\n");
    // Each file just under the megabyte a session file may take.
    for (int i = 0; i < 21; ++i)
        rig.writeSession(std::to_string(100 + i) + ".json",
                         R"({"pid": )" + std::to_string(100 + i) + R"(, "status": "busy)" + std::string(900'000, 'z')
                             + R"(", "cwd": "/src/)" + std::string(100'000, 'd') + "\"}");

    rig.controller->start();
    const DebugFiles files = debugFiles(rig, 60);
    std::cout << "events.log: " << files.log.size() << " bytes, state.txt: " << files.state.size() << " bytes\n";
    EXPECT_LT(files.log.size(), 1'000'000u);
    EXPECT_LT(files.state.size(), 100'000u);

    const std::string appShown = " " + std::string(300, 'a') + ellipsis + " working";
    EXPECT_NE(files.log.find(appShown), std::string::npos);
    EXPECT_NE(files.log.find("vek: vek " + std::string(296, '1') + ellipsis), std::string::npos);
    EXPECT_NE(files.log.find(" 100:busy" + std::string(296, 'z') + ellipsis + " 101:"), std::string::npos);
    EXPECT_NE(files.state.find(" app=" + std::string(300, 'a') + ellipsis + " pid="), std::string::npos);
    EXPECT_NE(files.state.find(" cwd=/src/" + std::string(295, 'd') + ellipsis + "\n"), std::string::npos);
    for (const std::string &reason : rig.inhibitor->held)
        EXPECT_LT(reason.size(), 400u);
    EXPECT_FALSE(rig.inhibitor->held.empty());

    // The model holds a few kilobytes of each, not the megabyte: what every pass copies and compares.
    const size_t bound = DisplayText::keptBytes + ellipsis.size();
    for (const auto &[source, record] : rig.controller->store().records())
        EXPECT_LE(record.app.value_or("").size(), bound);
    ASSERT_EQ(rig.controller->claudeSessions().size(), 21u);
    for (const ClaudeSession &session : rig.controller->claudeSessions()) {
        EXPECT_LE(session.rawStatus.value_or("").size(), bound);
        EXPECT_LE(session.cwd.value_or("").size(), bound);
    }
}

// Direction overrides and controls in every field of a record, a session's status and the version:
// gone from the files, the log, the inhibitor's reason and the rows, as they are from titles.
TEST(OutsideText, HostileFieldsAreCleanedWhereverTheyAreShown)
{
    const struct {
        const char *name;
        std::string json; // as the companion or Claude writes it, escapes and all
        std::string shown;
    } cases[] = {
        {"right-to-left override", R"(\u202Eevil)", "evil"},
        {"isolate", R"(\u2066x\u2069y)", "xy"},
        {"terminal escape", R"(\u001B[31mred)", "[31mred"},
        {"line break forging a line", R"(a\nholding: true)", "aholding: true"},
        {"C1 control", R"(c\u009Bd)", "cd"},
    };
    ControllerRig rig;
    std::string lines;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string &text = cases[i].json;
        lines +=
            recordLine("block-" + std::to_string(i), "r" + text, R"(,"app":")" + text + R"(","kind":")" + text + "\"")
            + "\n";
        rig.writeSession(std::to_string(100 + i) + ".json",
                         R"({"pid": )" + std::to_string(100 + i) + R"(, "status": ")" + text + "\"}");
    }
    companionPrints(rig, lines, "vek 1.0\xE2\x80\xAE\x1B[2J\napi: 7\xE2\x81\xA6\n");

    rig.controller->start();
    const DebugFiles files = debugFiles(rig, std::size(cases));
    const Controller &c = *rig.controller;
    std::string reasons;
    for (const std::string &reason : rig.inhibitor->held)
        reasons += reason + "\n";
    ASSERT_FALSE(reasons.empty());
    std::string names;
    for (const AgentRow &row : c.rows())
        names += row.name + "\n";

    const struct {
        const char *what;
        std::string text;
    } shownTexts[] = {
        {"state file", files.state}, {"log", files.log}, {"inhibitor reasons", reasons}, {"row names", names}};
    for (const auto &[what, text] : shownTexts) {
        SCOPED_TRACE(what);
        for (const char *hostile :
             {"\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x81\xA9", "\x1B", "\\u{1b}", "\xC2\x9B", "\\u{9b}", "\\n"})
            EXPECT_EQ(text.find(hostile), std::string::npos) << hostile << " in:\n" << text;
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(
            files.state.find("recordID: \"r" + c.shown + "\") state=working/" + c.shown + " app=" + c.shown + " "),
            std::string::npos);
        EXPECT_NE(files.state.find(" status=" + c.shown + " remote="), std::string::npos);
        EXPECT_NE(files.log.find(" r" + c.shown + " " + c.shown + " working/" + c.shown + "\n"), std::string::npos);
        EXPECT_NE(names.find(c.shown + "\n"), std::string::npos);
    }
    EXPECT_NE(files.state.find("\nvek version: vek 1.0[2J, api 7\n"), std::string::npos) << files.state;
}

namespace {

std::string removalLine(const std::string &block, const std::string &idsJson)
{
    return vekLine::statusRemoved("s1", vekLine::Text::escaped(block), idsJson);
}

} // namespace

// Record ids are keys as they came: one made only of invisible characters neither stands for the
// block's own record nor removes the whole block, and ids that differ only in such characters stay
// apart. They are cleaned only where they are shown.
TEST(OutsideText, RecordIdsOfInvisibleCharactersStayApartFromTheBlocksOwnRecord)
{
    ControllerRig rig;
    const struct {
        std::string json;
        std::string app;
    } records[] = {
        {"", "own"}, {R"(\u0007)", "bell"}, {R"(\u200B\u202E)", "format"}, {R"(a\u202Eb)", "override"}, {"ab", "plain"},
    };
    std::string lines;
    for (const auto &record : records)
        lines += recordLine("block", record.json, R"(,"app":")" + record.app + "\"") + "\n";
    lines += removalLine("block", R"(["\u0007"])") + "\n";
    companionPrints(rig, lines, "vek 1.0\napi: 7\n");

    rig.controller->start();
    const DebugFiles files = debugFiles(rig, std::size(records) - 1);
    const auto &store = rig.controller->store().records();
    const struct {
        std::string id;
        bool kept;
    } expected[] = {
        {"", true}, {"\a", false}, {"\u200B\u202E", true}, {"a\u202Eb", true}, {"ab", true},
    };
    for (const auto &[id, kept] : expected)
        EXPECT_EQ(store.count(RecordSource::vek("block", id)), kept ? 1u : 0u) << quotedText(id);
    EXPECT_FALSE(rig.inhibitor->held.empty());
    // Shown cleaned all the same.
    EXPECT_NE(files.state.find(R"(recordID: "ab") state=working app=override )"), std::string::npos) << files.state;
    EXPECT_NE(files.log.find(R"(removed [""])"), std::string::npos) << files.log;
    EXPECT_EQ(files.state.find("\u202E"), std::string::npos);
    EXPECT_EQ(files.log.find("\u202E"), std::string::npos);
}

// Block ids with direction overrides, isolates and marks: the store keeps each as it came, so that a
// removal or a closing under the same id reaches its records, while the state file's record list and
// the log's "vek:" lines show it cleaned, as titles are, and hold no bidi control at all.
TEST(OutsideText, BlockIdsWithBidiControlsAreCleanedWhereShownAndKeptRawAsKeys)
{
    const struct {
        std::string json;
        std::string raw;
        std::string shown;
    } blocks[] = {
        {R"(blk-1\u202Eevil)", "blk-1\u202Eevil", "blk-1evil"},
        {R"(blk-2\u2066x\u2069y)", "blk-2\u2066x\u2069y", "blk-2xy"},
        {R"(\u202Dblk-3\u200F\u061Cz\u202C)", "\u202Dblk-3\u200F\u061Cz\u202C", "blk-3z"},
        {"blk-4\u202Bq\u2067", "blk-4\u202Bq\u2067", "blk-4q"}, // written without escapes
        {R"(blk-5\u202Aw\u2068)", "blk-5\u202Aw\u2068", "blk-5w"},
    };
    ControllerRig rig;
    std::string lines;
    for (size_t i = 0; i < std::size(blocks); ++i)
        lines += recordLine(blocks[i].json, "", R"(,"app":"app)" + std::to_string(i) + "\"") + "\n";
    lines += removalLine(blocks[3].json, R"([""])") + "\n";
    lines += vekLine::blockClosed("s1", vekLine::Text::escaped(blocks[4].json)) + "\n";
    companionPrints(rig, lines, "vek 1.0\napi: 7\n");

    rig.controller->start();
    const DebugFiles files = debugFiles(rig, 3);
    const auto &store = rig.controller->store().records();
    for (size_t i = 0; i < std::size(blocks); ++i)
        EXPECT_EQ(store.count(RecordSource::vek(blocks[i].raw, "")), i < 3 ? 1u : 0u) << blocks[i].shown;

    for (const char32_t control : {U'\u061C', U'\u200E', U'\u200F', U'\u202A', U'\u202B', U'\u202C', U'\u202D',
                                   U'\u202E', U'\u2066', U'\u2067', U'\u2068', U'\u2069'}) {
        std::string encoded;
        Unicode::appendUtf8(encoded, control);
        EXPECT_EQ(files.state.find(encoded), std::string::npos) << std::hex << uint32_t(control) << " in:\n"
                                                                << files.state;
        EXPECT_EQ(files.log.find(encoded), std::string::npos) << std::hex << uint32_t(control) << " in:\n" << files.log;
    }
    // Each shown cleaned; the log shows an id's last six characters.
    for (size_t i = 0; i < std::size(blocks); ++i) {
        const std::string &shown = blocks[i].shown;
        const std::string lastSix = shown.substr(shown.size() - 6);
        EXPECT_NE(files.log.find("vek: " + lastSix + " app" + std::to_string(i) + " working\n"), std::string::npos)
            << files.log;
        if (i >= 3)
            continue;
        EXPECT_NE(files.state.find("vek(blockID: \"" + shown + "\", recordID: \"\") state=working app=app"
                                   + std::to_string(i) + " "),
                  std::string::npos)
            << files.state;
    }
    EXPECT_NE(files.log.find("vek: " + blocks[3].shown.substr(blocks[3].shown.size() - 6) + R"( removed [""])"),
              std::string::npos);
}
