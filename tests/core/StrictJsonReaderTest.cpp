/*
 * Runs differential tests of the one-pass StrictJson::Reader against the tree built by
 * StrictJson::parse. A probe type reads four members of different types through the reader and
 * skips any other key. Each text goes to both readers, and the tests compare whether each accepts
 * it and, member by member, whether the value is absent, read, or wrong. The texts come from byte
 * mutations of seed documents, tables of edge values, duplicate keys, deep nesting and lone
 * surrogate escapes, and one test also bounds the time taken to reject a huge input.
 */
#include "core/StrictJsonReader.h"

#include "support/VekLines.h"

#include <gtest/gtest.h>

#include <chrono>

#include <variant>

using namespace tamb;
namespace sj = tamb::StrictJson;

// The one-pass reader must agree with the decoded tree of StrictJson::parse on every text: which
// texts are JSON at all, and what each member reads as.
namespace {

// readMember sends each known key to the field of the matching type and skips the value of any
// other key, so the reader moves past it. complete returns true unconditionally.
struct Probe {
    sj::Field<std::string> text;
    sj::Field<int64_t> wide;
    sj::Field<int32_t> narrow;
    sj::Field<std::vector<std::string>> texts;

    void readMember(sj::Reader &r, std::string_view key)
    {
        if (key == "text")
            r.read(text);
        else if (key == "wide")
            r.read(wide);
        else if (key == "narrow")
            r.read(narrow);
        else if (key == "texts")
            r.read(texts);
        else
            r.skip();
    }
    bool complete() const { return true; }
};

// Acceptance means readDocument finishes without throwing. Any sj::Error counts as rejection.
bool readerAccepts(const std::string &text)
{
    try {
        sj::Field<Probe> document;
        sj::Reader(text).readDocument(document);
        return true;
    } catch (const sj::Error &) {
        return false;
    }
}

// This is the tree's verdict on the same text, judged the same way as readerAccepts.
bool treeAccepts(const std::string &text)
{
    try {
        sj::parse(text);
        return true;
    } catch (const sj::Error &) {
        return false;
    }
}

// Wrong marks a member that is present but cannot be read as the asked type. The defaulted
// equality lets Outcome variants be compared with EXPECT_EQ.
struct Wrong {
    friend bool operator==(Wrong, Wrong) = default;
};

// What a member reads as: absent, a value, or wrong.
template<class T>
using Outcome = std::variant<std::monostate, T, Wrong>;

template<class T>
Outcome<T> outcomeOf(const sj::Field<T> &field)
{
    // The wrong flag is checked before the value, so Wrong takes precedence over any value the
    // field holds.
    if (field.wrong)
        return Wrong{};
    if (field.value)
        return *field.value;
    return std::monostate{};
}

// Maps a tree accessor's result into the same three-way Outcome: a thrown sj::Error becomes Wrong
// and nullopt becomes absent. The value type is taken from the optional that the accessor returns.
template<class Read>
auto treeOutcome(Read read) -> Outcome<typename decltype(read())::value_type>
{
    try {
        if (auto value = read())
            return *value;
        return std::monostate{};
    } catch (const sj::Error &) {
        return Wrong{};
    }
}

std::optional<std::vector<std::string>> treeTexts(const sj::Json &document)
{
    // A missing "texts" member gives nullopt. Any element that is not a string makes asString
    // throw, which treeOutcome turns into Wrong for the whole array.
    const sj::Json *array = sj::optionalArray(document, "texts");
    if (!array)
        return std::nullopt;
    std::vector<std::string> texts;
    for (const sj::Json &element : *array)
        texts.push_back(sj::asString(element, "texts"));
    return texts;
}

// Texts near the seeds: every prefix, and every byte replaced by or preceded by each of a set of
// bytes that matter to JSON, or removed.
std::vector<std::string> mutationsOf(const std::string &seed)
{
    // The NUL byte is appended separately because constructing a std::string from a literal stops
    // at the first NUL.
    static const std::string bytes =
        std::string("\"\\{}[]:,.-+0123456789eEtfnu/ \t\r\n\f\x01\x7F\xC3\xA9\xEF\xFF") + '\0';
    std::vector<std::string> texts;
    // For each position i, the texts are the prefix of length i and each table byte inserted
    // before position i. While i is inside the seed, they also include byte i deleted and byte i
    // replaced by each table byte. A seed of length n with k table bytes thus gives (n+1)(1+k) +
    // n(1+k) texts.
    for (size_t i = 0; i <= seed.size(); ++i) {
        texts.push_back(seed.substr(0, i));
        for (char b : bytes)
            texts.push_back(seed.substr(0, i) + b + seed.substr(i));
        // At i == size there is no byte left to delete or replace, so the loop ends after the full
        // prefix and the insertions.
        if (i == seed.size())
            break;
        texts.push_back(seed.substr(0, i) + seed.substr(i + 1));
        for (char b : bytes)
            texts.push_back(seed.substr(0, i) + b + seed.substr(i + 1));
    }
    return texts;
}

} // namespace

TEST(StrictJsonReader, AcceptsExactlyTheTextsThatParseAccepts)
{
    // The seeds cover a vek status line, a top-level array with literals, exponents and escapes,
    // an object with non-ASCII bytes and an escaped key, a lone string, and an integer too long
    // for 64 bits.
    const std::string seeds[] = {
        test::vekLine::statusChanged("s-1f3a", "blk-7", "task/2",
                                     R"({"id":"task/2","state":"working","progress":40,"owner":{"pid":4242}})"),
        R"( [ {"a" : [true, false, null]} , -0.5e+3 , 1E-2, 0, "\u00e9\ud83d\ude00\n\"" , {} , [] ] )",
        "\xEF\xBB\xBF{\"k\\u0041\":\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\",\"n\":-12}",
        "\"just a string\"",
        "123456789012345678901234567890",
    };
    int compared = 0;
    for (const std::string &seed : seeds) {
        for (const std::string &text : mutationsOf(seed)) {
            // ASSERT stops at the first disagreement and prints the text that split the two
            // readers.
            ASSERT_EQ(readerAccepts(text), treeAccepts(text)) << "text: " << text;
            ++compared;
        }
    }
    // Guards against the mutation set shrinking unnoticed.
    EXPECT_GT(compared, 10'000);
}

TEST(StrictJsonReader, MembersReadLikeTheTree)
{
    // clang-format off
    const std::string values[] = {
        // strings and their escapes
        R"("")", R"("plain")", R"("\"\\\/\b\f\n\r\t")", R"("\u0000")", R"("\u00E9\u00e9")", R"("\ud83d\ude00")",
        R"("\uDBFF\uDFFF")", R"("\ud83d")", R"("\ude00")", R"("\ud83d\u0041")", R"("\x41")", R"("\u00G0")",
        "\"caf\xC3\xA9\"", "\"\xC3\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"a\x7F\"", "\"a\x1F\"",
        // numbers
        "0", "-0", "40", "40.0", "40.5", "4e1", "4E+1", "400e-1", "1e-400", "1e-320", "1e400", "-1e400",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "2147483647.0", "9223372036854775807",
        "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
        "18446744073709551616", "1" + std::string(308, '0'), "1" + std::string(309, '0'), "0.1e1", "01", "1.",
        ".5", "-", "+1", "1e", "1e+", "0x10", "Infinity", "NaN",
        // other values
        "null", "true", "false", "nul", "True", "[]", R"(["a","b"])", R"(["a",null])", R"(["a",1])", "{}",
        R"({"x":1})", "[[[]]]", "[1,]", "{,}",
    };
    // clang-format on
    for (const std::string &value : values) {
        for (const char *key : {"text", "wide", "narrow", "texts"}) {
            // Each value sits under one probed key after an unread "other" member holding a nested
            // array and object. The reader therefore has to skip correctly before it reaches the
            // value.
            const std::string text = std::string(R"({"other":[1,{"x":"y"}],")") + key + "\":" + value + "}";
            ASSERT_EQ(readerAccepts(text), treeAccepts(text)) << text;
            // Member values are compared only for texts the tree accepts, since the assertion
            // above has already matched the reader's verdict.
            if (!treeAccepts(text))
                continue;
            const sj::Json tree = sj::parse(text);
            sj::Field<Probe> document;
            sj::Reader(text).readDocument(document);
            ASSERT_TRUE(document.value) << text;
            const Probe &probe = *document.value;
            // Each member is compared through the same Outcome. For example, "2147483648" under
            // "narrow" must be Wrong in both readers, and under "wide" it must be that number.
            EXPECT_EQ(outcomeOf(probe.text), treeOutcome([&] { return sj::optionalString(tree, "text"); })) << text;
            EXPECT_EQ(outcomeOf(probe.wide), treeOutcome([&] { return sj::optionalInt64(tree, "wide"); })) << text;
            EXPECT_EQ(outcomeOf(probe.narrow), treeOutcome([&] { return sj::optionalInt32(tree, "narrow"); })) << text;
            EXPECT_EQ(outcomeOf(probe.texts), treeOutcome([&] { return treeTexts(tree); })) << text;
        }
    }
}

TEST(StrictJsonReader, LastOfEqualKeysCountsLikeInTheTree)
{
    // Each pair repeats a key, once spelled with an escape, with first and last values differing
    // in type or validity. The reader must report what the tree reports. For example,
    // {"text":1,"text":"a"} reads as "a", and {"wide":7,"wide":7.5} reads as Wrong.
    const char *texts[] = {
        R"({"text":1,"text":"a"})",        R"({"text":"a","text":1})",       R"({"text":"a","text":null})",
        R"({"te\u0078t":"a","text":"b"})", R"({"wide":"x","wide":7})",       R"({"wide":7,"wide":7.5})",
        R"({"texts":[1],"texts":["a"]})",  R"({"texts":["a"],"texts":[1]})",
    };
    for (const char *text : texts) {
        const sj::Json tree = sj::parse(text);
        sj::Field<Probe> document;
        sj::Reader(text).readDocument(document);
        ASSERT_TRUE(document.value) << text;
        EXPECT_EQ(outcomeOf(document.value->text), treeOutcome([&] { return sj::optionalString(tree, "text"); }))
            << text;
        EXPECT_EQ(outcomeOf(document.value->wide), treeOutcome([&] { return sj::optionalInt64(tree, "wide"); }))
            << text;
        EXPECT_EQ(outcomeOf(document.value->texts), treeOutcome([&] { return treeTexts(tree); })) << text;
    }
}

TEST(StrictJsonReader, DeepNestingIsCheckedWithoutRecursion)
{
    // Deeper than the bound: turned down at once by both readers, without recursion.
    const std::string open(2'000'000, '['), close(2'000'000, ']');
    // Two million brackets are tried around nothing, at the top level, around a number past double
    // range, and unbalanced by one. Each of these must be rejected.
    for (const std::string &text :
         {R"({"x":)" + open + close + "}", open + close, R"({"x":)" + open + "1e999" + close + "}",
          R"({"x":)" + open + close.substr(1) + "}"}) {
        EXPECT_FALSE(readerAccepts(text));
        EXPECT_FALSE(treeAccepts(text));
    }
    // 500,000 nested objects go past the bound through objects rather than arrays.
    std::string objects;
    for (int i = 0; i < 500'000; ++i)
        objects += R"({"a":)";
    objects += "1" + std::string(500'000, '}');
    EXPECT_FALSE(readerAccepts(R"({"x":)" + objects + "}"));
    EXPECT_FALSE(treeAccepts(R"({"x":)" + objects + "}"));
}

// Nesting up to the bound reads, one more level does not, in either reader and wherever the levels
// are (inside a member that is read or skipped, arrays or objects); brackets in strings don't count.
TEST(StrictJsonReader, NestingIsBoundedLikeTheTree)
{
    // Builds depth levels of open around a single 1, followed by the matching closes.
    const auto nested = [](size_t depth, const char *open, const char *close) {
        std::string text;
        for (size_t i = 0; i < depth; ++i)
            text += open;
        text += "1";
        for (size_t i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    // A wrapping object counts as one level. Under "x" only bound - 1 arrays fit, and an outer
    // array leaves room for bound - 1 objects.
    const size_t bound = sj::maxNesting;
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {nested(bound, "[", "]"), true},
        {nested(bound + 1, "[", "]"), false},
        {R"({"x":)" + nested(bound - 1, "[", "]") + "}", true},
        {R"({"x":)" + nested(bound, "[", "]") + "}", false},
        {"[" + nested(bound, R"({"a":)", "}") + "]", false},
        {"[" + nested(bound - 1, R"({"a":)", "}") + "]", true},
        {R"({"x":")" + std::string(10'000, '[') + R"("})", true},
        // A whole number skipped unread is still checked: 400 digits are past any double.
        {R"({"x":[1)" + std::string(298, '0') + "]}", true},
        {R"({"x":[1)" + std::string(400, '0') + "]}", false},
        {R"({"x":"\")" + std::string(10'000, '[') + R"("})", true},
    };
    for (const auto &c : cases) {
        // Only the first 40 characters are printed, because the texts run to thousands of bytes.
        EXPECT_EQ(readerAccepts(c.text), c.accepted) << c.text.substr(0, 40);
        EXPECT_EQ(treeAccepts(c.text), c.accepted) << c.text.substr(0, 40);
    }
}

// Ten megabytes of "[" are turned down in well under a second (they took seconds and most of a
// gigabyte in the tree).
TEST(StrictJsonReader, MegabytesOfBracketsAreTurnedDownFast)
{
    // 10 << 20 is 10,485,760 bytes.
    const std::string text(10 << 20, '[');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(treeAccepts(text));
    EXPECT_FALSE(readerAccepts(text));
    // One time bound covers both rejections together.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// Half of a surrogate pair escaped alone (Node writes one when it cuts a string in the middle of an
// emoji) reads as U+FFFD in both readers; the document stays.
TEST(StrictJsonReader, LoneSurrogateEscapesReadAsReplacementCharacters)
{
    const std::string R = "\xEF\xBF\xBD";
    const struct {
        const char *name;
        std::string escaped; // the string's text as written in the document
        std::optional<std::string> read;
    } cases[] = {
        {"high at the end of a string", R"(fix \ud83d)", "fix " + R},
        {"high before plain text", R"(\uD83Dx)", R + "x"},
        {"lone low", R"(\udc00 y)", R + " y"},
        {"reversed pair", R"(\ude00\ud83d)", R + R},
        {"valid pair", R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {"two highs then a low", R"(\ud83d\ud83d\ude00)", R + "\xF0\x9F\x98\x80"},
        {"high followed by an escape that is no low", R"(\ud83d\u0041)", R + "A"},
        {"high followed by a line feed escape", R"(\ud83d\n)", R + "\n"},
        {"highest pair", R"(\uDBFF\uDFFF)", "\xF4\x8F\xBF\xBF"},
        {"escaped backslash before u-text is no escape", R"(\\ud83d)", "\\ud83d"},
        {"high followed by a short escape", R"(\ud83d\u12)", std::nullopt},
        {"high followed by a broken escape", R"(\ud83d\uZZZZ)", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same escaped text goes into a string member and into an array element, so both
        // string paths of the reader are covered.
        const std::string text = R"({"text":")" + c.escaped + R"(","texts":[")" + c.escaped + R"("]})";
        ASSERT_EQ(readerAccepts(text), c.read.has_value()) << text;
        ASSERT_EQ(treeAccepts(text), c.read.has_value()) << text;
        // A high half followed by a short or broken escape rejects the whole document instead of
        // being replaced.
        if (!c.read)
            continue;
        sj::Field<Probe> document;
        sj::Reader(text).readDocument(document);
        EXPECT_EQ(document.value->text.value, c.read);
        EXPECT_EQ(document.value->texts.value, std::vector<std::string>{*c.read});
        EXPECT_EQ(sj::optionalString(sj::parse(text), "text"), c.read);
    }
}
