/*
 * Rewrites interface text into this system's words in two passes. First every whole phrase from
 * platformPhrases is replaced wherever it occurs, in table order. Then a single character scan
 * replaces the standalone words "macOS" and "Mac", using isWordChar for word edges and
 * startsSentence to choose the capital. The second pass reads the text the first pass produced.
 */
#include "ui/look/PlatformWords.h"

namespace tamb {

namespace {

bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// True at the start of the text or after a sentence end (". ", "! ", "? ", a line break).
bool startsSentence(const std::string &out)
{
    std::size_t i = out.size();
    // Trailing spaces are skipped, so ". " counts as a sentence end just like ".".
    while (i > 0 && out[i - 1] == ' ')
        --i;
    if (i == 0)
        return true;
    const char c = out[i - 1];
    return c == '.' || c == '!' || c == '?' || c == '\n';
}

} // namespace

const std::vector<WordPair> &platformPhrases()
{
    static const std::vector<WordPair> phrases = {
        {"Reading the menu bar", "Reading the tray icon"},
        {"Setup adds one admin rule that allows only `pmset disablesleep`, and asks for your password.",
         "Setup adds one admin rule that allows only `systemctl mask --runtime` of the sleep targets, and asks for your password."},
        {"Setup added one admin rule that allows only `pmset disablesleep`.",
         "Setup added one admin rule that allows only `systemctl mask --runtime` of the sleep targets."},
        {"Open Battery Settings", "Open Power Settings"},
        {" in Battery \u203a Options.", " in the desktop's power settings."},
    };
    return phrases;
}

std::string platformWords(std::string_view text)
{
    std::string phrased(text);
    for (const WordPair &pair : platformPhrases()) {
        // Searching again from just past the inserted text keeps a replacement that contains its
        // own original from being matched over and over.
        for (std::size_t at = phrased.find(pair.original); at != std::string::npos;
             at = phrased.find(pair.original, at + pair.linux.size()))
            phrased.replace(at, pair.original.size(), pair.linux);
    }

    std::string out;
    out.reserve(phrased.size() + 16);
    std::size_t i = 0;
    while (i < phrased.size()) {
        // Both edges are checked, so "iMac" and "Macs" stay as they are, while "Mac." becomes
        // "computer.".
        const bool wordStart = i == 0 || !isWordChar(phrased[i - 1]);
        auto wordAt = [&](std::string_view word) {
            return wordStart && phrased.compare(i, word.size(), word) == 0
                && (i + word.size() == phrased.size() || !isWordChar(phrased[i + word.size()]));
        };
        if (wordAt("macOS")) {
            // startsSentence reads the output built so far. So "Done. macOS sleeps" gives "Done.
            // The system sleeps", and "on macOS" gives "on the system".
            out += startsSentence(out) ? "The system" : "the system";
            i += 5;
        } else if (wordAt("Mac")) {
            out += "computer";
            i += 3;
        } else {
            out += phrased[i++];
        }
    }
    return out;
}

} // namespace tamb
