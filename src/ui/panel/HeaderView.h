#pragma once

#include "ui/look/EyeGlyph.h"

#include <QWidget>

namespace tamb {

class Controller;
class EyeGlyphView;
class SystemGlyphs;
class TextLine;

// The panel's top: the eye in the current mood, the mood's title, the subtitle that says why the
// computer is or is not kept awake, and the system glyphs. Follows the controller's signals; the
// panel's timeline calls refresh() too, because a manual hold ends without a signal of its own.
class HeaderView : public QWidget {
    Q_OBJECT

public:
    explicit HeaderView(const Controller &controller, QWidget *parent = nullptr);

    EyeGlyph::Mood mood() const { return m_mood; }
    QString title() const;
    QString subtitle() const;
    SystemGlyphs *glyphs() const { return m_glyphs; }

public Q_SLOTS:
    void refresh();

private:
    const Controller &m_controller;
    EyeGlyph::Mood m_mood = EyeGlyph::Mood::resting;
    bool m_showsManualHold = false;
    EyeGlyphView *m_eye = nullptr;
    TextLine *m_title = nullptr;
    TextLine *m_subtitle = nullptr;
    SystemGlyphs *m_glyphs = nullptr;
};

// The header's title for a mood: "Awake", "Needs you" or "Resting".
QString moodTitle(EyeGlyph::Mood mood);
// The header's title: "Not holding" while every service refuses the hold that is wanted, else the
// mood's.
QString headerTitle(EyeGlyph::Mood mood, bool holdRefused);

} // namespace tamb
