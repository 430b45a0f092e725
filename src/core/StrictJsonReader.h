#pragma once

#include "StrictJson.h"

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reading a JSON text straight into the caller's own structures in one pass, for texts read often
// (the watcher's lines), without the tree that parse() builds. It accepts exactly the texts that
// parse() accepts and reads them by the same strict rules.
namespace tamb::StrictJson {

// One member of an object as the document finally holds it. When a key appears twice the later value
// replaces the earlier one, as in a decoded tree, so a value of the wrong type or range fails the
// document only when nothing replaces it; it is marked here rather than thrown.
template<class T>
struct Field {
    std::optional<T> value;
    bool wrong = false;

    // An optional key: absent or null counts as absent.
    bool optionalOK() const { return !wrong; }
    // A required key: absent or null fails like a wrong type.
    bool requiredOK() const { return !wrong && value.has_value(); }
};

class Reader;

// What is kept of a string value. Every string is checked to its end, but of one of megabytes only so
// much is kept that nothing after the reading costs more for it (DisplayText::keptBytes).
enum class Keep {
    // All of it: a word compared with known ones and dropped.
    all,
    // An id, which is a key: kept whole, or, when longer, read as a value of the wrong type rather than
    // cut into another id.
    id,
    // A text that is only shown: its first whole characters within the bound and an ellipsis.
    shown,
};

// A field with the key that it is read from, and what is kept of a string in it.
template<class T>
struct Keyed {
    std::string_view key;
    Field<T> &field;
    Keep keep = Keep::all;
};
template<class T>
Keyed(const char *, Field<T> &) -> Keyed<T>;
template<class T>
Keyed(const char *, Field<T> &, Keep) -> Keyed<T>;

// A structure read from a JSON object: readMember consumes the value of each member (mostly through
// Reader::readMember with its keyed fields), complete tells whether its fields read well.
template<class T>
concept Readable = std::default_initializable<T> && requires(T t, const T ct, Reader &reader, std::string_view key)
{
    t.readMember(reader, key);
    {
        ct.complete()
        } -> std::same_as<bool>;
};

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // The whole text as one value. Throws Error when it is not JSON or holds a number that is not
    // finite, wherever that is.
    template<class T>
    void readDocument(Field<T> &document)
    {
        skipByteOrderMark();
        read(document);
        // As in parse(), a NUL byte ends the text like its end does.
        if (peek() != '\0')
            fail("text after the document");
    }

    // One value into a field: null leaves it absent, a value of another type marks it wrong.
    void read(Field<std::string> &field, Keep keep = Keep::all);
    void read(Field<int64_t> &field) { readInteger(field); }
    void read(Field<int32_t> &field) { readInteger(field); }
    // Any number, as the nearest double.
    void read(Field<double> &field);

    template<Readable T>
    void read(Field<T> &field)
    {
        field = {};
        if (readNull())
            return;
        if (peek() != '{') {
            skipWrong(field);
            return;
        }
        T &object = field.value.emplace();
        readObject([&](std::string_view key) { object.readMember(*this, key); });
        if (!object.complete()) {
            field.value.reset();
            field.wrong = true;
        }
    }

    // A value that holds no string of its own: nothing to keep.
    template<class T>
    void read(Field<T> &field, Keep)
    {
        read(field);
    }

    // An array whose every element must read as a present, well-read T; `keep` applies to each.
    template<class T>
    void read(Field<std::vector<T>> &field, Keep keep = Keep::all)
    {
        field = {};
        if (readNull())
            return;
        if (peek() != '[') {
            skipWrong(field);
            return;
        }
        std::vector<T> &items = field.value.emplace();
        readArray([&] {
            Field<T> item;
            read(item, keep);
            if (item.requiredOK())
                items.push_back(std::move(*item.value));
            else
                field.wrong = true;
        });
        if (field.wrong)
            field.value.reset();
    }

    // Consumes one value of any type, checking it like any other.
    void skip();

    // A member's value into the field of its key; skipped when no field has that key.
    template<class... T>
    void readMember(std::string_view key, Keyed<T>... fields)
    {
        if (!((key == fields.key && (read(fields.field, fields.keep), true)) || ...))
            skip();
    }

private:
    // The byte at the read position after white space; NUL at the end of the text.
    char peek();
    [[noreturn]] void fail(const char *problem) const;

    void skipByteOrderMark();
    bool readNull();
    void expectLiteral(std::string_view literal);
    // At a quote: the string's text, a view of the input or, when it holds escapes, of a buffer that
    // the next string replaces. Of an escaped string, that buffer keeps the first `most` bytes (a few
    // more when a character ends past them), so a megabyte of escapes costs no memory to check.
    std::string_view readString(size_t most = std::string_view::npos);
    void skipPlainStringBytes();
    std::string_view readEscapedString(size_t start, size_t most);
    // At a backslash: the character the escape stands for.
    char32_t readEscape();
    uint32_t readHex4();
    void checkUtf8Sequence();
    std::string_view readKey();
    Number readNumber();
    void skipNumber();
    // At a number: its text, and whether it is whole (no fraction, no exponent).
    std::pair<std::string_view, bool> scanNumber();

    // Null leaves the field absent and any value but a number marks it wrong; true when a number
    // follows.
    template<class T>
    bool numberFollows(Field<T> &field)
    {
        field = {};
        if (readNull())
            return false;
        const char c = peek();
        if (c != '-' && (c < '0' || c > '9')) {
            skipWrong(field);
            return false;
        }
        return true;
    }

    template<class Integer>
    void readInteger(Field<Integer> &field)
    {
        if (!numberFollows(field))
            return;
        if (const auto integer =
                integerIn(readNumber(), std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()))
            field.value = static_cast<Integer>(*integer);
        else
            field.wrong = true;
    }

    template<class T>
    void skipWrong(Field<T> &field)
    {
        skip();
        field.wrong = true;
    }

    template<class Member>
    void readObject(Member &&member)
    {
        readItems('}', [&] { member(readKey()); });
    }

    template<class Element>
    void readArray(Element &&element)
    {
        readItems(']', element);
    }

    // At an opening bracket: every item up to the closing one.
    template<class Item>
    void readItems(char closing, Item &&item)
    {
        enter();
        ++pos_;
        if (peek() == closing) {
            ++pos_;
            --depth_;
            return;
        }
        do
            item();
        while (continues(closing));
        --depth_;
    }

    // One bracket deeper; a failure past maxNesting, as in parse().
    void enter();

    // After a member or element: true at a comma, false at the closing bracket, a failure otherwise.
    bool continues(char bracket);

    std::string_view text_;
    size_t pos_ = 0;
    std::string unescaped_;
    std::string nesting_;
    size_t depth_ = 0; // brackets open around the read position
};

// The whole text as a T; none when it is not JSON, not an object, or any of it fails to read.
template<Readable T>
std::optional<T> readDocument(std::string_view text)
{
    try {
        Field<T> document;
        Reader(text).readDocument(document);
        if (document.requiredOK())
            return std::move(document.value);
    } catch (const Error &) {
    }
    return std::nullopt;
}

} // namespace tamb::StrictJson
